// What the backend owns, seen from the app: without a payment the client cannot mark a title
// bought, turn premium on or count a subscriber, and a paid title is not signed; after a
// payment through the payment screen the same title signs and the purchase is stored.

#include <gtest/gtest.h>

#include <QJsonObject>

#include "app/providers/user/user_provider.h"
#include "app/services/firestore_service.h"
#include "app/services/sign_service.h"
#include "app/services/system_stats_service.h"
#include "tests/app/screens/viewer/payment/payment_cloud_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using kv::test::errorOf;
using kv::test::runTask;
using kv::test::spinUntil;

namespace {

class Entitlements : public kv::test::PaymentCloudFixture {};

TEST_F(Entitlements, PaidTitlesNeedAPaymentAndTheClientCannotGrantOne) {
    ASSERT_EQ(admin("PUT", "/documents/movies/mv_paid",
                    {{"data", QJsonObject{{"price", 50}, {"videoPath", "videos/movies/paid.mp4"}}}})
                  .status,
              200);
    viewer();
    SignService signing(cloud->base.toString());
    signing.followAuthentication(cloud->auth);
    ASSERT_TRUE(spinUntil([&] { return signing.signedInUser() == uid; }));
    EXPECT_EQ(errorOf(signing.signMovie("mv_paid", QString(), true)), "Server Error: 403");

    // The client's own writes of the entitlements are refused.
    Purchases bought = PaymentFollower::purchaseFor(movie("mv_paid", 50));
    const QString refused = errorOf(FirestoreService(cloud->db).setDocument(
        "users/" + uid + "/purchases", bought.toMap(), QStringLiteral("mv_paid")));
    EXPECT_TRUE(refused.contains("permission-denied")) << refused.toStdString();
    kv::test::LogCapture log;
    runTask(scope->get<UserProvider>().upgradeToPremium());
    EXPECT_TRUE(log.contains("Error force syncing premium status"));
    EXPECT_FALSE(document("users/" + uid).value("isPremium").toBool());
    runTask(SystemStatsService(cloud->db).incrementSubscriberCount());
    EXPECT_TRUE(document("system_stats/premium_stats").isEmpty());

    // Paid through the screen: the purchase is stored and the title signs.
    PaymentScreen* screen = openPayment(movie("mv_paid", 50));
    pay("712345678");
    ASSERT_TRUE(spinUntil([&] { return screen->paymentCompleted(); }));
    EXPECT_TRUE(spinUntil([&] {
        return document("users/" + uid + "/purchases/mv_paid").value("purchaseStatus") ==
               "complete";
    }));
    EXPECT_TRUE(runTask(signing.signMovie("mv_paid", QString(), true)).contains("paid.mp4?"));
}

}  // namespace
