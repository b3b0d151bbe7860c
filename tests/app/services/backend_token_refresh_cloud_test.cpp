// The backend calls that carry the user's ID token, against devcloud and the Authentication
// emulator, when the token of a remembered sign-in is refused: one refresh, one retry.

#include <gtest/gtest.h>

#include <QJsonArray>

#include "app/services/direct_upload_service.h"
#include "app/services/mpesa_payment_service.h"
#include "app/services/sign_service.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/platform/firebase/saved_session_edits.h"
#include "tests/platform/firebase/tcp_relay.h"
#include "tests/support/run_task.h"

using kv::test::CloudClients;
using kv::test::runTask;

namespace {

// Each case runs the same steps: age the saved session, restart the clients from it, empty both
// request records, make one backend call, then count. The relay shows what went to the
// Authentication emulator, and the backend's own log shows how it answered.
TEST(BackendTokenRefresh, EachCallRefreshesARefusedTokenOnceAndIsRetriedOnce) {
    auto cloud = CloudClients::start(QStringLiteral("backendrefresh"));
    ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
    // The relay sits between the restarted clients and the Authentication emulator, so token
    // refreshes can be counted from outside the code under test.
    kv::test::TcpRelay relay(cloud->env.authEmulatorHost);
    const auto user = runTask(cloud->auth->createUserWithEmailAndPassword(
        CloudClients::uniqueEmail(QStringLiteral("backend")), QStringLiteral("pass-123456")));
    // Uploads are for DJs; the movie is what the signing route finds.
    ASSERT_EQ(runTask(cloud->admin("POST", "/users/" + user.uid, {{"role", "dj"}})).status, 200);
    ASSERT_EQ(runTask(cloud->admin("PUT", "/documents/movies/mv1",
                                   {{"data", QJsonObject{{"videoPath", "videos/movies/mv1.mp4"}}}}))
                  .status,
              200);
    const QString base = cloud->base.toString();

    using Call = std::function<QCoro::Task<QString>(CloudClients::Restart&, QString staleToken)>;
    // The path picks this call's entries out of the backend log. The call returns a string from
    // the final reply, and an empty one counts as failure.
    struct Case {
        const char* name;
        QString path;
        Call call;
    };
    const Case cases[] = {
        {"the signing route", "/sign/movie",
         [&](CloudClients::Restart& again, QString stale) -> QCoro::Task<QString> {
             // Signing takes the token as an argument, so the stale one is handed in directly;
             // followAuthentication gives the service the auth object it needs to get a new one.
             // The other two cases ignore the stale argument and work from options.auth.
             SignService service(base);
             service.followAuthentication(again.auth);
             co_return co_await service.signMovie(QStringLiteral("mv1"), stale);
         }},
        {"the STK push", "/v1/payments/stk-push",
         [&](CloudClients::Restart& again, QString) -> QCoro::Task<QString> {
             MpesaPaymentService::Options options;
             options.auth = again.auth;
             options.db = again.db;
             options.paymentUrl = QUrl(base + "/v1/payments/stk-push");
             MpesaPaymentService payments(options);
             PurchaseItemSummary item;
             item.itemId = QStringLiteral("mv1");
             item.itemType = MediaItemType::movie;
             item.itemName = QStringLiteral("Movie One");
             const QJsonObject reply =
                 co_await payments.initiateStkPush(item, QStringLiteral("254712345678"), 50);
             co_return reply.value("CheckoutRequestID").toString();
         }},
        {"the upload token", "/v1/auth/b2-token",
         [&](CloudClients::Restart& again, QString) -> QCoro::Task<QString> {
             DirectUploadService::Options options;
             options.auth = again.auth;
             options.tokenUrl = QUrl(base + "/v1/auth/b2-token");
             DirectUploadService uploads(options);
             const QJsonObject reply = co_await uploads._getUploadToken("posters/refresh.jpg");
             co_return reply.value("uploadUrl").toString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The session file has to be aged before the restart, because the restarted clients are
        // meant to begin from it.
        const QString stale = kv::test::staleSavedSession(cloud->auth->sessionPath());
        auto again = kv::test::restartThrough(*cloud, relay);
        // Clearing comes after the restart and before the call, so requests made while seeding,
        // restarting or running the previous case don't enter the counts.
        relay.clear();
        runTask(cloud->admin("DELETE", "/requests"));

        EXPECT_FALSE(runTask(c.call(again, stale)).isEmpty());
        EXPECT_EQ(relay.requestsStartingWith(kv::test::kRefreshRequest), 1);
        QList<int> statuses;
        const auto log = runTask(cloud->admin("GET", "/requests?path=" + c.path));
        for (const QJsonValue& entry : log.json.value("requests").toArray())
            statuses.append(entry["status"].toInt());
        // The exact list matters: {401} would mean no retry, a third entry a second retry, and a
        // lone 200 that the refused token was never sent.
        EXPECT_EQ(statuses, (QList<int>{401, 200}));
    }
}

}  // namespace
