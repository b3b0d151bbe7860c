// The STK push and payment stream, and the flash-sale counters, against devcloud.

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "app/services/backend_http.h"
#include "app/services/mpesa_payment_service.h"
#include "app/services/system_stats_service.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/support/run_task.h"

using kv::firebase::DocumentSnapshot;
using kv::test::CloudClients;
using kv::test::errorOf;
using kv::test::runTask;

namespace {

// The quotes in the name make the body tests cover JSON escaping. The price stays at 150 while the
// cases vary the amount, which shows that the body carries the amount passed in and not the price.
PurchaseItemSummary summary(MediaItemType type, bool subscription = false) {
    PurchaseItemSummary s;
    s.itemId = QStringLiteral("mv_42");
    s.itemType = type;
    s.itemName = QStringLiteral("The \"Long\" Night");
    s.price = 150;
    s.isSubscription = subscription;
    return s;
}

TEST(StkPushBody, PhoneItemTypeAndAmount) {
    struct Case {
        PurchaseItemSummary summary;
        QString phone;
        double amount;
        QByteArray body;
    };
    // Spaces and every plus sign are dropped from the phone, so "+254+7 12" becomes "254712",
    // while "0712" gets no country code. A subscription sends "Subscription" whatever the media
    // type; otherwise the type's name is sent. A whole amount keeps its decimal, so 75 is written
    // as 75.0.
    const Case cases[] = {
        {summary(MediaItemType::movie), "+254 712 345 678", 150,
         R"({"phone":"254712345678","amount":150.0,"item_type":"movie","item_id":"mv_42","item_name":"The \"Long\" Night"})"},
        {summary(MediaItemType::unknownMedia, true), "254712345678", 75,
         R"({"phone":"254712345678","amount":75.0,"item_type":"Subscription","item_id":"mv_42","item_name":"The \"Long\" Night"})"},
        {summary(MediaItemType::movie, true), "+254+7 12", 99.5,
         R"({"phone":"254712","amount":99.5,"item_type":"Subscription","item_id":"mv_42","item_name":"The \"Long\" Night"})"},
        {summary(MediaItemType::collectionMovie), "0712", 0.1,
         R"({"phone":"0712","amount":0.1,"item_type":"collectionMovie","item_id":"mv_42","item_name":"The \"Long\" Night"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // The comparison is byte for byte, so the order of the keys and the absence of spaces
        // between them matter too.
        EXPECT_EQ(MpesaPaymentService::stkPushBody(c.summary, c.phone, c.amount), c.body);
    }
}

// The payment service is built in SetUp because its options need the running cloud's clients and
// address. Each test starts signed out and calls signIn() when it needs a user.
class PaymentCloud : public ::testing::Test {
protected:
    void SetUp() override {
        cloud = CloudClients::start(QStringLiteral("payment"));
        ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
        MpesaPaymentService::Options options;
        options.auth = cloud->auth;
        options.db = cloud->db;
        options.paymentUrl = QUrl(cloud->base.toString() + "/v1/payments/stk-push");
        // The short interval lets the stream test see a change quickly, and its 500 ms wait after
        // cancelling then spans about five polls.
        options.pollInterval = std::chrono::milliseconds(100);
        payments = std::make_unique<MpesaPaymentService>(options);
    }
    QString signIn() {
        return runTask(cloud->auth->createUserWithEmailAndPassword(CloudClients::uniqueEmail("pay"),
                                                                   "pass-123456"))
            .uid;
    }
    // Counts the requests that devcloud recorded for a path. The tests pass just the front of one,
    // such as "/v1/payments" for the push address.
    int requestsTo(const QString& path) {
        return int(runTask(cloud->admin("GET", "/requests?path=" + path))
                       .json.value("requests")
                       .toArray()
                       .size());
    }

    std::unique_ptr<CloudClients> cloud;
    // Members are destroyed in reverse order, so the payment service goes before the clients it
    // was given.
    std::unique_ptr<MpesaPaymentService> payments;
};

TEST_F(PaymentCloud, StatusRules) {
    EXPECT_EQ(
        errorOf(payments->initiateStkPush(summary(MediaItemType::movie), "254712345678", 150)),
        "User not authenticated");
    // Without a user the stream throws from the call itself and not through a task, so the null
    // context and the empty callback are not reached.
    EXPECT_THROW((void)payments->streamPaymentStatus("ws_1", nullptr, {}), std::runtime_error);
    // The push was refused on the client, before a request went out.
    EXPECT_EQ(requestsTo("/v1/payments"), 0);

    signIn();
    const QJsonObject accepted =
        runTask(payments->initiateStkPush(summary(MediaItemType::movie), "+254 712 345 678", 150));
    EXPECT_TRUE(accepted.value("CheckoutRequestID").toString().startsWith("ws_CO_"));

    struct Case {
        int status;
        QString error;  // empty: accepted
    };
    // A 201 is accepted, but 202 is not, although it also lies in the success range. The refusal
    // of 202 has its own text, while 400 is reported as an HTTP error; both quote the answer's
    // body.
    const Case cases[] = {{201, ""},
                          {202, R"(Failed to initiate STK Push: {"CheckoutRequestID":"ws_x"})"},
                          {400, R"(HTTP 400: {"CheckoutRequestID":"ws_x"})"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The fault replaces the backend's answer to the push, so it must be in place before the
        // push starts. Each round uses up its own, which leaves the last push of the test to the
        // real backend.
        runTask(cloud->admin("POST", "/faults",
                             {{"path", "/v1/payments/stk-push"},
                              {"status", c.status},
                              {"body", QJsonObject{{"CheckoutRequestID", "ws_x"}}}}));
        auto push = payments->initiateStkPush(summary(MediaItemType::series), "254712345678", 10);
        if (c.error.isEmpty()) {
            EXPECT_EQ(runTask(std::move(push)).value("CheckoutRequestID"), "ws_x");
        } else {
            EXPECT_EQ(errorOf(std::move(push)), c.error);
        }
    }
    // A refusal of the backend itself carries its status.
    try {
        runTask(payments->initiateStkPush(summary(MediaItemType::movie), "12", 150));
        ADD_FAILURE() << "a bad phone number was accepted";
    } catch (const HttpClientError& e) {
        EXPECT_EQ(e.status(), 400);
    }
}

TEST_F(PaymentCloud, StreamSeesTheDocumentAppearAndStopsWhenCancelled) {
    signIn();
    // The delay keeps the payment document away for 800 ms, several polls long, so the stream's
    // first snapshot can be that of a missing document.
    runTask(cloud->admin("POST", "/settings", {{"paymentDelayMs", 800}}));
    const QString checkout =
        runTask(payments->initiateStkPush(summary(MediaItemType::movie), "254712345678", 150))
            .value("CheckoutRequestID")
            .toString();
    QObject context;
    // The callback writes into this list by reference, so it is declared before the subscription
    // and outlives it.
    QList<DocumentSnapshot> seen;
    auto subscription = payments->streamPaymentStatus(
        checkout, &context, [&](const DocumentSnapshot& s) { seen.append(s); });
    ASSERT_TRUE(kv::test::spinUntil([&] { return !seen.isEmpty() && seen.last().exists; }));
    EXPECT_FALSE(seen.first().exists);
    EXPECT_EQ(seen.last().data.value("status"), "COMPLETED");
    EXPECT_EQ(seen.last().data.value("amount"), 150.0);

    subscription.cancel();
    // Both counts are taken after the cancel. The requests are compared as well as the snapshots,
    // because polling that went on without calling back would show up only on the server.
    const int reads = requestsTo("/v1/projects");
    const qsizetype snapshots = seen.size();
    kv::test::spin(std::chrono::milliseconds(500));
    EXPECT_EQ(requestsTo("/v1/projects"), reads);
    EXPECT_EQ(seen.size(), snapshots);
}

// The three payments made in SetUp match the three increments of the longest test: one on a stored
// document and two at once after the delete.
class StatsCloud : public ::testing::Test {
protected:
    void SetUp() override {
        cloud = CloudClients::start(QStringLiteral("stats"));
        ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
        const QString uid = runTask(cloud->auth->createUserWithEmailAndPassword(
                                        CloudClients::uniqueEmail("stats"), "pass-123456"))
                                .uid;
        // devcloud counts one subscriber per completed flash-sale payment of the writer.
        for (int n = 0; n < 3; ++n)
            ASSERT_EQ(runTask(cloud->completedPayment(uid, "premium_flash_sale")).status, 200);
        stats = std::make_unique<SystemStatsService>(cloud->db);
    }
    // Reads the document through the admin route, past the service and its defaults. When there is
    // none, the chain of JSON lookups ends in an empty object.
    QJsonObject stored() {
        return runTask(cloud->admin("GET", "/documents/system_stats/premium_stats"))
            .json.value("data")
            .toObject();
    }

    std::unique_ptr<CloudClients> cloud;
    std::unique_ptr<SystemStatsService> stats;
};

TEST_F(StatsCloud, DefaultsForMissingAndUnreadableDocument) {
    const QVariantMap missing{
        {"total_subscribers", 0}, {"flash_sale_limit", 500}, {"flash_sale_active", true}};
    // A failed read looks like a sold-out sale: the count equals the limit of 500 and the sale is
    // off. A missing document instead reads as an open sale with nobody counted.
    const QVariantMap failed{
        {"total_subscribers", 500}, {"flash_sale_limit", 500}, {"flash_sale_active", false}};
    EXPECT_EQ(runTask(stats->getFlashSaleStatus()), missing);
    // The wildcard covers the database paths, so the next read fails. The increment after it must
    // succeed, so the test relies on the fault being used up by then.
    runTask(cloud->admin("POST", "/faults", {{"path", "/v1/projects/*"}, {"status", 503}}));
    EXPECT_EQ(runTask(stats->getFlashSaleStatus()), failed);

    runTask(stats->incrementSubscriberCount());
    const QVariantMap now = runTask(stats->getFlashSaleStatus());
    EXPECT_EQ(now.value("total_subscribers"), 1);
    EXPECT_EQ(now.value("flash_sale_limit"), 500);
    EXPECT_EQ(now.value("flash_sale_active"), true);
    // Neither set of defaults has this key, so its presence shows that the values come from a
    // stored document.
    EXPECT_EQ(now.value("updatedAt").metaType().id(), QMetaType::QDateTime);
}

TEST_F(StatsCloud, IncrementsCountFromAMissingCounterAndConcurrently) {
    runTask(cloud->admin(
        "PUT", "/documents/system_stats/premium_stats",
        {{"data", QJsonObject{{"flash_sale_limit", 500}, {"flash_sale_active", true}}}}));
    // The stored document has no total_subscribers, so the increment must treat the missing
    // counter as 0.
    runTask(stats->incrementSubscriberCount());
    EXPECT_EQ(stored().value("total_subscribers").toInteger(), 1);

    runTask(cloud->admin("DELETE", "/documents/system_stats/premium_stats"));
    // The second service has a Firestore client of its own, so the two increments share no client
    // and have to be reconciled by the server.
    SystemStatsService other(cloud->firestoreFor(cloud->auth, cloud->core));
    // Both increments are started before either is awaited, so they can overlap on a document that
    // does not exist yet. If one overwrote the other, the count would be 1 and not 2.
    auto first = stats->incrementSubscriberCount();
    auto second = other.incrementSubscriberCount();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(stored().value("total_subscribers").toInteger(), 2);
}

}  // namespace
