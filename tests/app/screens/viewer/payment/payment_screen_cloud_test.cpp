// The payment screen against the Authentication emulator and devcloud's backend stand-in:
// the amounts through the request, the labels and the stored record; the failure codes;
// results the screen must ignore or still take late; one record and one dialog whichever
// source sees the success; the premium plans; the backend's refusals.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

#include "app/constants/app_theme.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/screens/viewer/payment/mpesa_flow_widget.h"
#include "app/screens/viewer/payment/payment_success_dialog.h"
#include "app/screens/viewer/payment/purchase_summary_card.h"
#include "app/screens/viewer/payment/receipt_dialog.h"
#include "platform/async/async.h"
#include "tests/app/screens/viewer/payment/payment_cloud_fixture.h"
#include "tests/app/support/test_waits.h"
#include "tests/support/log_capture.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Drives whole payments: a viewer signs in, the screen opens for an item, and a press of the pay
// button sends a request whose checkout id names the result document. A success or failure written
// there is seen by the screen's own listener, by the follower and by a manual read, and the tests
// check that these together leave one outcome. Results come from the backend itself or, after
// manualResults(), from the test. That call must come before the payment, and the checkout id can
// be read only after it. Records are then checked in the provider, in the box file and in the
// user's cloud documents.
class Payment : public kv::test::PaymentCloudFixture {
protected:
    PaymentSuccessDialog* dialog() const { return top<PaymentSuccessDialog>(); }
    // Waits for the success dialog over the screen.
    PaymentSuccessDialog* awaitDialog() {
        // A fatal assertion cannot be used in a function that returns a value, so a time-out
        // returns null and callers must check for it.
        EXPECT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
        return dialog();
    }
    // Stops the backend from writing results on its own: the test writes them.
    void manualResults() {
        // An hour's delay is longer than a test runs, so no result of the backend's own can arrive
        // in between.
        ASSERT_EQ(admin("POST", "/settings", {{"paymentDelayMs", 3600000}}).status, 200);
    }
    // The background of the snack bar on show.
    QColor barColour() const {
        // Without a bar or a set colour this gives an invalid QColor, which equals no expected
        // colour and so fails the comparison.
        const auto* bar = messenger ? messenger->currentSnackBar() : nullptr;
        return bar ? bar->bar().backgroundColor.value_or(QColor()) : QColor();
    }
    // Empty both when no payment screen is open and when the request brought no id.
    QString checkout() const {
        return payment() ? payment()->checkoutRequestId().value_or("") : "";
    }
};

TEST_F(Payment, AmountsReachTheRequestTheLabelsAndTheRecord) {
    viewer();
    struct Case {
        const char* id;
        std::optional<qint64> discount;
        QStringList cardValues;
        // The amount as a number, expected alike in the result document and in the stored record.
        double paid;
        QString label;
    };
    // The card writes the total without decimals while the button and the dialog use two, so 100 -
    // 25 is "KES 75" in one place and "KES 75.00" in the others.
    const Case cases[] = {
        {"mv_amount_25", 25, {"100", "-25", "KES 75"}, 75.0, "KES 75.00"},
        {"mv_amount_0", 0, {"100", "-0", "KES 100"}, 100.0, "KES 100.00"},
        {"mv_amount_none", std::nullopt, {"100", "KES 100"}, 100.0, "KES 100.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        PurchaseItemSummary summary = movie(c.id, 100);
        summary.discount = c.discount;
        PaymentScreen* screen = openPayment(summary);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->card()->priceValues(), c.cardValues);
        EXPECT_EQ(screen->payButton()->label(), "Pay " + c.label);
        pay("712345678");
        // Taken right after the press, because the result document is looked up by this id later.
        const QString id = checkout();
        ASSERT_FALSE(id.isEmpty());
        PaymentSuccessDialog* shown = awaitDialog();
        ASSERT_NE(shown, nullptr);
        // The dialog's values are read by position: 1 is the amount, 2 the title, 3 the date.
        // value() gives an empty string for a missing row, so a short list fails the check instead
        // of crashing.
        EXPECT_EQ(shown->detailValues().value(1), c.label);
        EXPECT_EQ(shown->detailValues().value(2), "The Long Night");
        EXPECT_EQ(shown->detailValues().value(3),
                  PaymentSuccessDialog::dateText(QDate::currentDate()));

        // What the backend was asked for is what its result document carries.
        const QJsonObject result = resultOf(id);
        EXPECT_EQ(result.value("amount").toDouble(), c.paid);
        // The number goes out with its country code but without the plus sign.
        EXPECT_EQ(result.value("phone").toString(), "254712345678");
        EXPECT_EQ(result.value("item_type").toString(), "movie");
        EXPECT_EQ(result.value("item_id").toString(), c.id);

        // The record is checked in three places in turn: in the provider's memory, in the box file
        // on disk, and in the user's documents.
        const std::optional<Purchases> record =
            scope->get<UserPurchasesProvider>().purchaseFor(c.id);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->amount, c.paid);
        EXPECT_EQ(record->currency, "KES");
        EXPECT_EQ(record->paymentMethod, "M-PESA");
        EXPECT_EQ(record->purchaseStatus, PurchaseStatus::complete);
        EXPECT_TRUE(record->receiptData.value_or("").startsWith("TXN"));
        // Searches the raw bytes, so it proves that the record was written to disk and not only
        // kept in memory.
        EXPECT_TRUE(boxFileBytes("userPurchasesBox").contains(QByteArray(c.id)));
        // The holder's save reaches the user's documents.
        EXPECT_TRUE(spinUntil([&] {
            return document(QStringLiteral("users/%1/purchases/%2").arg(uid, c.id))
                       .value("purchaseStatus") == "complete";
        }));
        EXPECT_FALSE(screen->payButton()->isEnabled()) << "a completed payment is final";
    }
}

TEST_F(Payment, FailureCodesChooseTheMessage) {
    viewer();
    // The backend's reserved numbers fail with their M-Pesa codes.
    const std::pair<const char*, const char*> reserved[] = {
        {"700001037", "Request timed out. Please keep your phone active and try again."},
        {"700001032", "You cancelled the M-Pesa payment request."},
        {"700000001", "Insufficient funds in your M-Pesa account."},
    };
    // One screen takes all the failures in turn, so each press must also clear what the previous
    // attempt left behind.
    PaymentScreen* screen = openPayment(movie("mv_fail"));
    for (const auto& [phone, message] : reserved) {
        SCOPED_TRACE(phone);
        pay(phone);
        EXPECT_TRUE(spinUntil([&] { return !screen->isWaitingForPin(); }));
        EXPECT_EQ(screen->statusMessage().value_or(""), message);
        EXPECT_EQ(screen->entry()->errorText(), message);
        EXPECT_FALSE(screen->entry()->showsCheck()) << "the error, not the tick, shows";
        EXPECT_TRUE(screen->payButton()->isEnabled()) << "the viewer may pay again";
        // A failure ends the listening, unlike a time-out, after which a late success is still
        // awaited.
        EXPECT_FALSE(screen->isListening());
    }
    // Codes written as the backend might: other codes, none, a double, a text.
    manualResults();
    struct Case {
        const char* label;
        QJsonObject extra;
        QString message;
    };
    const QString generic = "Payment failed. Please try again.";
    // The "double" wrapper has the number stored as a floating-point value. 1032.0 is whole and
    // counts as code 1032; 1032.5 and the text "1032" are not taken as codes and give the general
    // message.
    const Case cases[] = {
        {"2001", {{"errorCode", 2001}}, generic},
        {"none", {}, generic},
        {"a whole double",
         {{"errorCode", QJsonObject{{"double", 1032}}}},
         "You cancelled the M-Pesa payment request."},
        {"a fraction", {{"errorCode", QJsonObject{{"double", 1032.5}}}}, generic},
        {"a text", {{"errorCode", "1032"}}, generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pay("712345678");
        // Without this check the wait below could pass at once, on a screen that never began to
        // wait.
        ASSERT_TRUE(screen->isWaitingForPin());
        writeResult(checkout(), "FAILED", c.extra);
        EXPECT_TRUE(spinUntil([&] { return !screen->isWaitingForPin(); }));
        EXPECT_EQ(screen->statusMessage().value_or(""), c.message);
    }
    // None of the failures above may leave a record behind, in the count or in the provider.
    EXPECT_EQ(recordedCount, 0);
    EXPECT_FALSE(scope->get<UserPurchasesProvider>().purchaseFor("mv_fail").has_value());
    EXPECT_EQ(PaymentScreen::errorCodeOf(QVariant(qint64(1037))), 1037);
    // QVariant would convert true to the integer 1, so the value's type has to decide, not whether
    // it converts.
    EXPECT_EQ(PaymentScreen::errorCodeOf(QVariant(true)), std::nullopt);
}

TEST_F(Payment, PendingIsIgnoredAndALateSuccessStillCounts) {
    viewer();
    manualResults();
    PaymentScreen* screen = openPayment(movie("mv_late"));
    pay("712345678");
    ASSERT_TRUE(screen->isWaitingForPin());
    // Read straight after the press, before the first tick has taken a second off.
    EXPECT_EQ(screen->countdown(), 60);
    EXPECT_EQ(screen->entry()->statusLine(), "Check your phone and enter your PIN (60s)");
    EXPECT_TRUE(screen->payButton()->isEnabled()) << "pressing again starts a new request";

    // The status must match exactly: lower case or a trailing space does not make a success, and
    // none of the three ends the waiting.
    for (const char* status : {"PENDING", "completed", "Completed "}) {
        writeResult(checkout(), status);
        spin(std::chrono::milliseconds(400));  // several polls
        EXPECT_TRUE(screen->isWaitingForPin()) << status;
        EXPECT_EQ(dialog(), nullptr) << status;
    }
    // Sixty ticks of 10 ms bring the running countdown to zero in about 0.6 seconds.
    screen->setTickInterval(std::chrono::milliseconds(10));
    ASSERT_TRUE(spinUntil([&] { return !screen->isWaitingForPin(); }));
    EXPECT_EQ(screen->countdown(), 0);
    EXPECT_EQ(screen->statusMessage().value_or(""), "Payment timed out. Please try again.");
    EXPECT_TRUE(screen->isListening()) << "the listener outlives the countdown";

    // The fields carry the item and amount of the item on screen; a bare "COMPLETED" would be
    // refused.
    writeResult(checkout(), "COMPLETED", resultFields(movie("mv_late")));
    ASSERT_NE(awaitDialog(), nullptr);
    EXPECT_TRUE(scope->get<UserPurchasesProvider>().hasPurchased("mv_late"));
    EXPECT_FALSE(screen->isListening());
    // The success is the one state shown: the time-out text has gone.
    EXPECT_EQ(screen->statusMessage(), std::nullopt);
    EXPECT_EQ(screen->entry()->errorText(), "");
    EXPECT_EQ(screen->entry()->statusBox(), nullptr);
    // The follower may see the same success after the screen has handled it; the pause gives a
    // second dialog or record time to show up before the counts are taken.
    spin(std::chrono::milliseconds(400));  // the follower's polls
    EXPECT_EQ(dialogCount(), 1);
    EXPECT_EQ(recordedCount, 1);
    EXPECT_EQ(scope->get<UserPurchasesProvider>().purchases().size(), 1);
}

TEST_F(Payment, OnlyTheCheckoutsOwnSuccessIsStoredAndItsTransactionIdShown) {
    viewer();
    manualResults();
    UserPurchasesProvider& purchases = scope->get<UserPurchasesProvider>();
    const QString generic = "Payment failed. Please try again.";
    const QString notSaved = "Payment received but not saved: ";
    // A key longer than the box format allows: the store refuses the record.
    const QString tooLong(300, u'k');
    struct Case {
        const char* label;
        QString itemId;
        // What the result document claims was paid for, which is compared with the item the screen
        // was opened for.
        QJsonObject fields;  // besides "status"
        // Hands the purchases to a different user while the payment is under way.
        bool otherHolder;
        QString message;  // empty: stored, with the dialog
    };
    // A missing item id is refused, but a missing amount is accepted; an amount that is present
    // must be the price, so 1 fails against 150. The case that changes the user comes last, so it
    // cannot disturb the others.
    const Case cases[] = {
        {"matching", "mv_match", resultFields(movie("mv_match")), false, ""},
        {"another item",
         "mv_other_item",
         {{"item_id", "some_other_item"}, {"amount", QJsonObject{{"double", 1}}}},
         false,
         generic},
        {"another amount",
         "mv_other_amount",
         {{"item_id", "mv_other_amount"}, {"amount", QJsonObject{{"double", 1}}}},
         false,
         generic},
        {"no item", "mv_no_item", {{"amount", QJsonObject{{"double", 150}}}}, false, generic},
        {"no amount", "mv_no_amount", {{"item_id", "mv_no_amount"}}, false, ""},
        {"a box error", tooLong, resultFields(movie(tooLong)), false, notSaved},
        {"another user's purchases", "mv_other_user", resultFields(movie("mv_other_user")), true,
         notSaved + "the purchases belong to another user"},
    };
    int stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new capture for each case, so that a line logged by an earlier refusal cannot satisfy
        // this one.
        kv::test::LogCapture log;
        PaymentScreen* screen = openPayment(movie(c.itemId));
        ASSERT_NE(screen, nullptr);
        pay("712345678");
        ASSERT_TRUE(screen->isWaitingForPin());
        const QString id = checkout();
        // Must fall between the press and the result: the payment starts under the first user and
        // ends when the purchases belong to another.
        if (c.otherHolder) runTask(purchases.init(QStringLiteral("someone_else")));
        writeResult(id, "COMPLETED", c.fields);
        // Either outcome ends the wait, the dialog for a stored success or a message for a refused
        // one.
        ASSERT_TRUE(spinUntil([&] { return dialog() || screen->statusMessage(); }));
        // The screen and the follower both read the result.
        EXPECT_TRUE(spinUntil([&] { return follower().following().isEmpty(); }));
        const std::optional<Purchases> record = purchases.purchaseFor(c.itemId);
        if (c.message.isEmpty()) {
            ++stored;
            ASSERT_TRUE(record.has_value());
            EXPECT_TRUE(boxFileBytes("userPurchasesBox").contains(c.itemId.toUtf8()));
            EXPECT_EQ(screen->statusMessage(), std::nullopt);
            EXPECT_FALSE(screen->payButton()->isEnabled());
            // One transaction id: the record's, the dialog's and the receipt's.
            const QString txn = record->receiptData.value_or("");
            EXPECT_TRUE(txn.startsWith("TXN")) << txn.toStdString();
            EXPECT_EQ(screen->transactionId(), txn);
            PaymentSuccessDialog* shown = awaitDialog();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->detailValues().value(0), txn);
            QTest::mouseClick(shown->receiptButton(), Qt::LeftButton);
            // The receipt opens from the success dialog, and its third row must repeat the id that
            // the record holds.
            ASSERT_TRUE(spinUntil([&] { return top<ReceiptDialog>() != nullptr; }));
            EXPECT_EQ(top<ReceiptDialog>()->rows().value(2),
                      qMakePair(QStringLiteral("Transaction ID"), txn));
        } else {
            EXPECT_FALSE(record.has_value());
            // The refused id must be missing from the file as well, not just from the provider.
            EXPECT_FALSE(boxFileBytes("userPurchasesBox").contains(c.itemId.toUtf8()));
            EXPECT_EQ(dialogCount(), 0);
            // Only the start is compared, since the box error's own text follows the fixed words.
            EXPECT_TRUE(screen->statusMessage().value_or("").startsWith(c.message))
                << screen->statusMessage().value_or("").toStdString();
            EXPECT_EQ(screen->entry()->errorText(), screen->statusMessage().value_or(""));
            EXPECT_TRUE(screen->payButton()->isEnabled()) << "the viewer may pay again";
            EXPECT_TRUE(log.contains("not recorded") || log.contains("not stored"));
        }
        // The count runs on over all cases, so a refused one must leave it unchanged; by the end
        // it is 2 out of 7.
        EXPECT_EQ(recordedCount, stored);
    }
}

TEST_F(Payment, APaymentIsPolledOnce) {
    viewer();
    manualResults();
    PaymentScreen* screen = openPayment(movie("mv_one_poll"));
    QElapsedTimer waited;
    // Started before the press, so that the measured time covers every read of the result.
    waited.start();
    pay("712345678");
    ASSERT_TRUE(screen->isListening());
    const QString id = checkout();
    // The screen and the follower wait together; each poll waits 100 ms after the last.
    ASSERT_TRUE(spinUntil([&] { return resultReads(id) >= 8; }));
    const int reads = resultReads(id);
    // After 850 ms at most 850 / 100 + 1 = 9 reads are allowed. Two separate polls would make
    // about twice as many and break the limit.
    EXPECT_LE(reads, int(waited.elapsed() / 100) + 1) << "one read per 100 ms";
    writeResult(id, "COMPLETED", resultFields(movie("mv_one_poll")));
    ASSERT_NE(awaitDialog(), nullptr);
}

TEST_F(Payment, ListenerManualReadAndFollowerGiveOneRecordAndOneDialog) {
    viewer();
    manualResults();
    PaymentScreen* screen = openPayment(movie("mv_once"));
    pay("712345678");
    const QString id = checkout();

    // Both answers that are not a success are the screen's red messages.
    runTask(screen->checkPaymentStatusManually());
    EXPECT_EQ(currentBar(), "No payment status found yet.");
    EXPECT_EQ(barColour(), QColor(0xFFD32F2F));
    // Takes the first bar away, so that the next check reads the second message and not this one.
    messenger->removeCurrentSnackBar();
    writeResult(id, "FAILED");
    runTask(screen->checkPaymentStatusManually());
    EXPECT_EQ(currentBar(), "Payment still processing...") << "failures are the listener's";
    EXPECT_EQ(barColour(), QColor(0xFFD32F2F));
    // The manual read left the failure alone, so it is the listener that ends the waiting here.
    ASSERT_TRUE(spinUntil([&] { return !screen->isWaitingForPin(); }));

    // A new press replaces the request; its success reaches all three sources at once.
    pay("712345678");
    const QString second = checkout();
    // Each press gets its own id, so the failure written for the first request cannot touch the
    // second.
    ASSERT_NE(second, id);
    writeResult(second, "COMPLETED", resultFields(movie("mv_once")));
    // The refresh button starts a manual read while the listener and the follower are polling for
    // the same result.
    QTest::mouseClick(screen->entry()->refreshButton(), Qt::LeftButton);
    ASSERT_NE(awaitDialog(), nullptr);
    // A read made after the success finds it again and must not open a second dialog.
    runTask(screen->checkPaymentStatusManually());
    spin(std::chrono::milliseconds(500));  // the listener's and the follower's polls
    EXPECT_EQ(dialogCount(), 1);
    EXPECT_EQ(recordedCount, 1);
    EXPECT_EQ(scope->get<UserPurchasesProvider>().purchases().size(), 1);

    // "Watch Now" closes the dialog and the screen.
    QTest::mouseClick(dialog()->watchNowButton(), Qt::LeftButton);
    // One route is left, the one beneath the payment screen.
    EXPECT_TRUE(spinUntil([&] { return navigator->routes().size() == 1; }));
}

TEST_F(Payment, FlashSaleCountsASubscriberMonthlyOnlyUpgrades) {
    (void)admin("DELETE", "/documents/system_stats/premium_stats");
    struct Case {
        bool flashSale;
        // The running total expected after the round, not the number that the round adds.
        qint64 subscribers;
    };
    // The monthly plan stands between two flash sales: the total goes 1, 1, 2, so only the flash
    // sales move it, while all three rounds make the viewer premium.
    for (const Case c : {Case{true, 1}, Case{false, 1}, Case{true, 2}}) {
        SCOPED_TRACE(c.flashSale ? "flash sale" : "monthly");
        // A new sign-in for each round, so that the premium state checked below comes from that
        // round's payment.
        signOut();
        viewer();
        openPayment(plan(c.flashSale));
        EXPECT_EQ(payment()->card()->chipText(), "Subscription");
        pay("712345678");
        ASSERT_NE(awaitDialog(), nullptr);
        const std::optional<Users> user = scope->get<UserProvider>().currentUser();
        ASSERT_TRUE(user.has_value());
        EXPECT_TRUE(user->isPremium);
        ASSERT_TRUE(user->premiumExpiry.has_value());
        // One day of tolerance, because daysTo() counts changes of date and the test may run
        // across midnight.
        EXPECT_NEAR(double(QDateTime::currentDateTime().daysTo(*user->premiumExpiry)), 30, 1);
        const QJsonObject stats = document("system_stats/premium_stats");
        EXPECT_EQ(stats.value("total_subscribers").toInteger(), c.subscribers);
        // The document was deleted at the start, so the limit and the active flag have to be
        // written along with the count.
        EXPECT_EQ(stats.value("flash_sale_limit").toInteger(), 500);
        EXPECT_EQ(stats.value("flash_sale_active").toBool(), true);
        // The provider already holds the upgrade; the user's document follows a little later and
        // has to be waited for.
        EXPECT_TRUE(
            spinUntil([&] { return document("users/" + uid).value("isPremium").toBool(); }));
    }
}

TEST_F(Payment, RefusalsAndRepliesWithoutAnId) {
    viewer();
    PaymentScreen* screen = openPayment(movie("mv_refused"));
    // Pressed with an empty field: the number is checked before sending, so the backend counts no
    // request.
    QTest::mouseClick(screen->payButton(), Qt::LeftButton);
    EXPECT_EQ(screen->statusMessage().value_or(""), "Please enter a valid M-Pesa number");
    EXPECT_EQ(requestsTo("/v1/payments"), 0);

    // Makes the backend answer the push with an error. It must be in place before the press, or
    // the payment would go through.
    ASSERT_EQ(admin("POST", "/faults",
                    {{"path", "/v1/payments/stk-push"},
                     {"status", 500},
                     {"body", QJsonObject{{"error", "M-Pesa is down"}}}})
                  .status,
              200);
    kv::test::LogCapture log;
    pay("712345678");
    const QString shown = screen->statusMessage().value_or("");
    EXPECT_TRUE(shown.startsWith("STK Push failed: ")) << shown.toStdString();
    // The reply's body is passed on to the viewer word for word, as compact JSON.
    EXPECT_TRUE(shown.contains(R"({"error":"M-Pesa is down"})")) << shown.toStdString();
    EXPECT_EQ(screen->entry()->errorText(), shown);
    EXPECT_FALSE(screen->isWaitingForPin());
    EXPECT_TRUE(screen->payButton()->isEnabled());
    // The button shows its price again, ready for another attempt.
    EXPECT_EQ(screen->payButton()->label(), "Pay KES 150.00");

    // Accepted without an id: the countdown runs, the listener cannot start.
    ASSERT_EQ(admin("POST", "/faults",
                    {{"path", "/v1/payments/stk-push"},
                     {"status", 200},
                     {"body", QJsonObject{{"ResponseCode", "0"}}}})
                  .status,
              200);
    pay("712345678");
    EXPECT_TRUE(screen->isWaitingForPin());
    EXPECT_FALSE(screen->isListening());
    // Both hold at once: the screen waits for the PIN and also shows the failure, as the reply was
    // accepted but gave nothing to listen for.
    EXPECT_TRUE(screen->statusMessage().value_or("").startsWith("STK Push failed: "));
    EXPECT_EQ(screen->checkoutRequestId(), std::nullopt);
    // With no id there is nothing to follow either, so the request must not be handed on.
    EXPECT_TRUE(follower().following().isEmpty());
}

TEST_F(Payment, ProfileNumberIsPrefilledAndOtherArgumentsShowOnlyTheRing) {
    viewer("0712345678");
    PaymentScreen* screen = openPayment(movie("mv_phone"));
    EXPECT_EQ(screen->entry()->phoneField()->text(), "712345678");
    // The field shows nine digits, but the screen holds the full form that the entry reported to
    // it.
    EXPECT_EQ(screen->phoneNumber(), "+254712345678");

    openBlank();
    // Passes a plain string where the screen expects a purchase summary. The push runs detached so
    // that the test can go on while the route is open.
    kv::detach(QStringLiteral("push"),
               navigator->pushNamed("/payment-screen", QStringLiteral("mv_1")));
    ASSERT_TRUE(spinUntil([&] { return payment() != nullptr; }));
    // Gives the screen time to build its content, so that a missing entry means it was held back
    // and not merely late.
    spin(std::chrono::milliseconds(30));
    EXPECT_EQ(payment()->entry(), nullptr);
    EXPECT_NE(payment()->findChild<kv::ProgressRing*>("paymentLoading"), nullptr);
}

// The screen in its states, both themes, written to <build>/snapshots for a look.
TEST_F(Payment, SnapshotsOfEveryStateInBothThemes) {
    AppTheme::install();
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    // Without transitions, a picture taken soon after a change of theme cannot catch colours
    // halfway between the two.
    themes.setTransitionDuration(std::chrono::milliseconds(0));
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    viewer("0712345678");
    // The waiting state has to last until its picture is taken, so the test decides when the
    // success arrives.
    manualResults();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        themes.setMode(dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
        const QString theme = dark ? "dark" : "light";
        // Builds names such as payment-waiting-dark.png; a picture that cannot be saved fails the
        // test.
        const auto snap = [&](const QString& state) {
            spin(std::chrono::milliseconds(150));  // images, layout and the first paints
            EXPECT_TRUE(
                window->grab().save(QStringLiteral("%1/payment-%2-%3.png").arg(dir, state, theme)));
        };
        // The flash sale in the light theme, the monthly plan in the dark one: both pictures.
        PaymentScreen* screen = openPayment(plan(!dark), QSize(420, 980));
        ASSERT_NE(screen, nullptr);
        snap("entry");
        // The button can be pressed at once, since the number comes from the viewer's profile.
        QTest::mouseClick(screen->payButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return screen->isWaitingForPin(); }));
        snap("waiting");
        // Must name the same plan that was opened, or the screen would refuse the result and show
        // no dialog.
        writeResult(checkout(), "COMPLETED", resultFields(plan(!dark)));
        PaymentSuccessDialog* shown = awaitDialog();
        ASSERT_NE(shown, nullptr);
        snap("success");
        QTest::mouseClick(shown->receiptButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return top<ReceiptDialog>() != nullptr; }));
        EXPECT_EQ(top<ReceiptDialog>()->rows().value(1).second, "Test Viewer");
        // The receipt's date has no leading zeros, so the fifth of March starts with 5/3.
        EXPECT_EQ(top<ReceiptDialog>()->rows().value(0).second,
                  QDate::currentDate().toString("d/M/yyyy"));
        snap("receipt");
        // The next round pays again: the plans' records are per round.
        signOut();
        viewer("0712345678");
    }
    // The theme manager is shared by the whole process, so light is put back for tests that run
    // later.
    themes.setMode(kv::ThemeMode::light);
}

}  // namespace
