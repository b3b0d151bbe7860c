/*
 * Runs the payment screen against a cloud reached over HTTP and lets a test look at what was
 * stored there. SetUp() points the app's services at that cloud, then viewer() signs a user up and
 * fills uid, which the result and purchase paths are built from, so it has to run before them.
 * openPayment() pushes the screen and pay() works it through real key and mouse events, while
 * writeResult() posts a result without the screen. Checks read through the cloud's admin routes,
 * not through the app's providers.
 */
#include "tests/app/screens/viewer/payment/payment_cloud_fixture.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/screens/viewer/payment/mpesa_flow_widget.h"
#include "app/screens/viewer/payment/payment_success_dialog.h"
#include "platform/async/async.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/page_route.h"
#include "toolkit/ui/overlays/dialog_route.h"

namespace kv::test {

void PaymentCloudFixture::SetUp() {
    AuthScreenFixture::SetUp();
    // A failed ASSERT in the base SetUp() only leaves that function, so without this return the
    // lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    services().paymentUrl = QUrl(cloud->base.toString() + QStringLiteral("/v1/payments/stk-push"));
    // Shorter than the 300 ms payment delay set below, which leaves room for polls that find no
    // result yet before the one that does.
    services().paymentPollInterval = std::chrono::milliseconds(100);
    ASSERT_EQ(admin("POST", "/settings", {{"paymentDelayMs", 300}}).status, 200);
}

void PaymentCloudFixture::TearDown() {
    AuthScreenFixture::TearDown();
}

firebase::AuthUser PaymentCloudFixture::viewer(const QString& phone) {
    const firebase::AuthUser user = signUpUser(QStringLiteral("pay"));
    uid = user.uid;
    UserProvider& users = scope->get<UserProvider>();
    EXPECT_TRUE(runTask(users.syncUser(user.uid)).has_value());
    if (!phone.isEmpty()) {
        // Works on a copy and hands it to setUser(). The dereference relies on the sync above
        // having loaded the record.
        Users record = *users.currentUser();
        record.phone = phone;
        runTask(users.setUser(record));
    }
    UserPurchasesProvider& purchases = scope->get<UserPurchasesProvider>();
    runTask(purchases.init(user.uid));
    purchases.setSaveDelay(std::chrono::milliseconds(100));
    // A second viewer() call must not connect again: with two connections one stored success would
    // raise recordedCount by 2.
    if (!countingRecords_) {
        countingRecords_ = true;
        QObject::connect(&follower(), &PaymentFollower::recorded, &follower(),
                         [this] { ++recordedCount; });
    }
    return user;
}

PaymentFollower& PaymentCloudFixture::follower() {
    return scope->get<PaymentFollower>();
}

void PaymentCloudFixture::openBlank(QSize size) {
    openWith(QStringLiteral("/blank"), size,
             RouteTable{
                 {QStringLiteral("/blank"),
                  [](const RouteSettings&) { return std::make_unique<QWidget>(); }},
                 {QStringLiteral("/payment-screen"),
                  [](const RouteSettings&) { return std::make_unique<PaymentScreen>(); }},
             });
}

PaymentScreen* PaymentCloudFixture::openPayment(const PurchaseItemSummary& summary, QSize size) {
    openBlank(size);
    // The push is detached, not awaited, so control reaches the wait below; the summary travels as
    // the route's argument.
    detach(QStringLiteral("test push"),
           navigator->pushNamed(QStringLiteral("/payment-screen"), QVariant::fromValue(summary)));
    // The screen can be on top before its entry exists, so both are waited for.
    EXPECT_TRUE(spinUntil([&] { return payment() && payment()->entry(); }));
    spin(std::chrono::milliseconds(30));  // the entry's first frame
    return payment();
}

void PaymentCloudFixture::pay(const QString& digits) {
    PaymentScreen* screen = payment();
    ASSERT_NE(screen, nullptr);
    // Text already in the field would otherwise mix with the typed digits.
    screen->entry()->phoneField()->clear();
    screen->entry()->phoneField()->setFocus();
    QTest::keyClicks(screen->entry()->phoneField(), digits);
    QTest::mouseClick(screen->payButton(), Qt::LeftButton);
    // payment() turns null when the screen is no longer on top, so that case is tested first and
    // also ends the wait. The click must have set isProcessing() before it returns, or the wait
    // would end at once.
    ASSERT_TRUE(spinUntil([&] { return !payment() || !payment()->isProcessing(); }));
}

void PaymentCloudFixture::writeResult(const QString& checkoutId, const QString& status,
                                      const QJsonObject& fields) {
    const QJsonObject body{
        {"uid", uid}, {"checkoutRequestId", checkoutId}, {"status", status}, {"fields", fields}};
    ASSERT_EQ(admin("POST", "/payments", body).status, 200);
}

QJsonObject PaymentCloudFixture::resultFields(const PurchaseItemSummary& summary) {
    // The amount is wrapped to name its type, since a bare JSON number does not tell 150 from
    // 150.0.
    return {{"item_id", summary.itemId},
            {"amount", QJsonObject{{"double", double(summary.amount())}}}};
}

QJsonObject PaymentCloudFixture::resultOf(const QString& checkoutId) {
    return document(QStringLiteral("users/%1/payments/%2").arg(uid, checkoutId));
}

QJsonObject PaymentCloudFixture::document(const QString& path) {
    const HttpResult result = admin("GET", QStringLiteral("/documents/") + path);
    // Each status other than 200 gives an empty object, so a caller sees a missing document and a
    // failed request alike.
    return result.status == 200 ? result.json.value("data").toObject() : QJsonObject();
}

int PaymentCloudFixture::requestsTo(const QString& path) {
    return int(admin("GET", QStringLiteral("/requests?path=") + path)
                   .json.value("requests")
                   .toArray()
                   .size());
}

int PaymentCloudFixture::resultReads(const QString& checkoutId) {
    // devcloud counts requests by their path below its Firestore route.
    return requestsTo(QStringLiteral("/v1/projects/%1/databases/(default)/documents/"
                                     "users/%2/payments/%3")
                          .arg(cloud->env.projectId, uid, checkoutId));
}

int PaymentCloudFixture::dialogCount() const {
    // Walks the whole route stack, not just its top, so a dialog opened twice counts as 2 and none
    // as 0.
    int count = 0;
    for (Route* route : navigator->routes())
        if (route->content() && qobject_cast<PaymentSuccessDialog*>(route->content())) ++count;
    return count;
}

PurchaseItemSummary PaymentCloudFixture::movie(const QString& id, qint64 price) {
    PurchaseItemSummary summary;
    summary.itemId = id;
    summary.itemType = MediaItemType::movie;
    summary.itemName = QStringLiteral("the long night");
    summary.imageUrl = QStringLiteral("posters/none.jpg");
    summary.price = price;
    return summary;
}

PurchaseItemSummary PaymentCloudFixture::plan(bool flashSale) {
    PurchaseItemSummary summary;
    summary.itemId =
        flashSale ? QStringLiteral("premium_flash_sale") : QStringLiteral("premium_sub_monthly");
    // A plan is no single title, so it carries no media type and is told apart by isSubscription.
    summary.itemType = MediaItemType::unknownMedia;
    summary.itemName =
        flashSale ? QStringLiteral("Premium (Flash Sale)") : QStringLiteral("Premium Monthly");
    summary.imageUrl = flashSale ? QStringLiteral("assets/images/premium_flash_sale.webp")
                                 : QStringLiteral("assets/images/premium_sub_monthly.webp");
    summary.price = 100;
    summary.discount = flashSale ? 25 : 0;
    summary.isSubscription = true;
    return summary;
}

}  // namespace kv::test
