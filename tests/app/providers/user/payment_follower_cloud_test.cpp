// The app-lifetime follower of checkouts against devcloud: a payment that completes after the
// viewer left the payment screen (during the STK push or while waiting for the PIN) is still
// recorded, once; a failure, the time limit and a sign-out end the following.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "app/providers/user/user_purchases_provider.h"
#include "app/screens/viewer/payment/mpesa_flow_widget.h"
#include "tests/app/screens/viewer/payment/payment_cloud_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/button.h"

using kv::test::spin;
using kv::test::spinUntil;

namespace {

class Follower : public kv::test::PaymentCloudFixture {
protected:
    // Types a number, presses pay and leaves the screen at once, the push still under way.
    void payAndLeave(const QString& digits) {
        PaymentScreen* screen = payment();
        ASSERT_NE(screen, nullptr);
        screen->entry()->phoneField()->setFocus();
        QTest::keyClicks(screen->entry()->phoneField(), digits);
        QTest::mouseClick(screen->payButton(), Qt::LeftButton);
        ASSERT_TRUE(screen->isProcessing());
        navigator->pop();
        ASSERT_TRUE(spinUntil([&] { return payment() == nullptr; }));
    }
    bool purchased(const QString& itemId) {
        return scope->get<UserPurchasesProvider>().hasPurchased(itemId);
    }
    // Delays the backend's answer to the STK push, so the viewer can leave before it.
    void slowPush() {
        ASSERT_EQ(
            admin("POST", "/faults", {{"path", "/v1/payments/stk-push"}, {"stallMs", 600}}).status,
            200);
    }
};

TEST_F(Follower, APaymentCompletedAfterLeavingIsRecordedOnce) {
    viewer();
    slowPush();
    openPayment(movie("mv_left_push"));
    payAndLeave("712345678");
    ASSERT_TRUE(spinUntil([&] { return follower().following().size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return purchased("mv_left_push"); }));
    EXPECT_TRUE(spinUntil([&] { return follower().following().isEmpty(); }));
    EXPECT_TRUE(spinUntil([&] {
        return document(QStringLiteral("users/%1/purchases/mv_left_push").arg(uid))
                   .value("purchaseStatus") == "complete";
    }));

    // Left while waiting for the PIN: the screen's listener is gone, the follower's is not.
    ASSERT_EQ(admin("POST", "/settings", {{"paymentDelayMs", 800}}).status, 200);
    openPayment(plan(false));
    pay("712345678");
    ASSERT_TRUE(payment()->isWaitingForPin());
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return purchased("premium_sub_monthly"); }));
    EXPECT_TRUE(spinUntil(
        [&] { return document(QStringLiteral("users/%1").arg(uid)).value("isPremium").toBool(); }));
    spin(std::chrono::milliseconds(400));
    EXPECT_EQ(recordedCount, 2);
    EXPECT_EQ(scope->get<UserPurchasesProvider>().purchases().size(), 2);
}

TEST_F(Follower, AFailureEndsTheFollowingWithoutARecord) {
    viewer();
    slowPush();
    openPayment(movie("mv_left_fail"));
    payAndLeave("700001032");
    ASSERT_TRUE(spinUntil([&] { return follower().following().size() == 1; }));
    EXPECT_TRUE(spinUntil([&] { return follower().following().isEmpty(); }));
    spin(std::chrono::milliseconds(300));
    EXPECT_FALSE(purchased("mv_left_fail"));
    EXPECT_EQ(recordedCount, 0);
}

TEST_F(Follower, SignOutDropsTheCheckoutsOfTheUser) {
    viewer();
    ASSERT_EQ(admin("POST", "/settings", {{"paymentDelayMs", 3600000}}).status, 200);
    openPayment(movie("mv_signed_out"));
    pay("712345678");
    const QString checkout = payment()->checkoutRequestId().value_or("");
    navigator->pop();
    ASSERT_EQ(follower().following(), QStringList{checkout});

    signOut();
    ASSERT_TRUE(spinUntil([&] { return follower().following().isEmpty(); }));
    writeResult(checkout, "COMPLETED", resultFields(movie("mv_signed_out")));
    spin(std::chrono::milliseconds(500));
    EXPECT_EQ(recordedCount, 0);
    EXPECT_FALSE(purchased("mv_signed_out"));
    // A success reported for a checkout of a signed-out user records nothing either.
    const PaymentFollower::Outcome outcome = kv::test::runTask(follower().recordSuccess(
        checkout, movie("mv_signed_out"), {{"item_id", QStringLiteral("mv_signed_out")}}));
    EXPECT_FALSE(outcome.purchase.has_value());
}

TEST_F(Follower, FollowingEndsAtTheTimeLimit) {
    services().paymentFollowLimit = std::chrono::milliseconds(500);
    viewer();
    ASSERT_EQ(admin("POST", "/settings", {{"paymentDelayMs", 3600000}}).status, 200);
    kv::test::LogCapture log;
    openPayment(movie("mv_too_late"));
    pay("712345678");
    const QString checkout = payment()->checkoutRequestId().value_or("");
    navigator->pop();
    ASSERT_EQ(follower().following(), QStringList{checkout});
    ASSERT_TRUE(spinUntil([&] { return follower().following().isEmpty(); }));
    EXPECT_TRUE(log.contains("no result in time"));
    writeResult(checkout, "COMPLETED", resultFields(movie("mv_too_late")));
    spin(std::chrono::milliseconds(500));
    EXPECT_FALSE(purchased("mv_too_late"));
}

}  // namespace
