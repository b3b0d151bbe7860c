// The M-Pesa number entry and the purchase summary card as real widgets offscreen: which
// numbers are valid, the forms a stored number is shown and reported in, when the entry
// reports, and the card's price rows.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/constants/app_theme.h"
#include "app/screens/viewer/payment/mpesa_flow_widget.h"
#include "app/screens/viewer/payment/phone_number_rules.h"
#include "app/screens/viewer/payment/purchase_summary_card.h"
#include "app/widgets/custom_image_widget.h"
#include "tests/support/run_task.h"

using kv::test::spin;

namespace {

// The number rules are called directly as pure functions, while the entry is driven like a viewer
// would drive it: synthetic keys go to its field, and the widget answers through the callbacks
// given to it at construction. Those callbacks write into the fixture, so a test reads the whole
// history of reports in order and not just the latest one. The widget reports an initial number
// only once the event loop has run after it is shown, so tests must show it and spin before
// judging. The summary card is tested apart from this fixture, by reading its texts and comparing
// grabbed pixels.
class Entry : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the theme is in place before a widget is built.
    // The card's test belongs to another suite and has to install it itself.
    static void SetUpTestSuite() { AppTheme::install(); }

    // An entry whose reports land in `reports`, shown so that its first frame comes.
    std::unique_ptr<MpesaFlowWidget> entry(const QString& initial = {}) {
        // The callbacks capture the fixture, so the widget must not outlive it. The tests keep it
        // in a local pointer, which is destroyed before the fixture is.
        auto widget = std::make_unique<MpesaFlowWidget>(
            [this](const QString& number) { reports.append(number); }, initial,
            [this] { ++refreshes; });
        widget->resize(400, 600);
        widget->show();
        // Lets the event loop deliver the delayed initial report, so that an empty list afterwards
        // means nothing was reported rather than not yet.
        spin(std::chrono::milliseconds(20));
        return widget;
    }
    static void type(MpesaFlowWidget& widget, const QString& keys) {
        // The keys arrive one by one at the cursor, so the widget judges each intermediate text,
        // as it would with real typing.
        widget.phoneField()->setFocus();
        QTest::keyClicks(widget.phoneField(), keys);
    }

    // An empty string in this list is a report too: it says that the entry has lost its valid
    // number.
    QStringList reports;
    int refreshes = 0;
};

TEST_F(Entry, ValidNumbersByPrefix) {
    struct Case {
        QString digits;
        bool valid;
    };
    // Several rows sit on either side of a boundary: 115 is valid and 116 is not, 745 and 744, 748
    // and 749, 757 and 756 likewise. Length is tested with a good prefix, by eight digits and by
    // ten.
    const Case cases[] = {
        {"712345678", true},   {"701234567", true},  {"722222222", true},  {"740123456", true},
        {"745123456", true},   {"748123456", true},  {"757123456", true},  {"769123456", true},
        {"791234567", true},   {"110123456", true},  {"115123456", true},  {"116123456", false},
        {"731234567", false},  {"744123456", false}, {"781234567", false}, {"71234567", false},
        {"7123456789", false}, {"", false},          {"749123456", false}, {"756123456", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits.toStdString());
        EXPECT_EQ(PhoneNumberRules::isValid(c.digits), c.valid);
    }
    // Spaces are dropped before the digits are judged.
    EXPECT_TRUE(PhoneNumberRules::isValid("712 345 678"));
}

TEST_F(Entry, NormalAndDisplayForms) {
    // One leading zero gives way to +254, and a number already in that form is unchanged. Input
    // that makes no valid number comes back as it was, such as 812345678 with its prefix or 71234
    // with its length.
    const std::pair<QString, QString> normal[] = {
        {"0712345678", "+254712345678"},
        {"0110123456", "+254110123456"},
        {"712345678", "+254712345678"},
        {"110123456", "+254110123456"},
        {"+254712345678", "+254712345678"},
        {"812345678", "812345678"},
        {"71234", "71234"},
        {"712 345 678", "+254712345678"},
    };
    for (const auto& [in, out] : normal)
        EXPECT_EQ(PhoneNumberRules::normalized(in), out) << in.toStdString();
    // The display form removes +254, 254 or the leading zero. Text that fits none of these, such
    // as "+1 555", is left alone.
    const std::pair<QString, QString> display[] = {
        {"+254712345678", "712345678"}, {"254712345678", "712345678"}, {"0712345678", "712345678"},
        {"0110123456", "110123456"},    {"712345678", "712345678"},    {"+1 555", "+1 555"},
    };
    for (const auto& [in, out] : display)
        EXPECT_EQ(PhoneNumberRules::displayForm(in), out) << in.toStdString();
}

TEST_F(Entry, InitialNumberShownAndReportedAfterTheFirstFrame) {
    for (const QString initial : {"+254712345678", "254712345678", "0712345678"}) {
        SCOPED_TRACE(initial.toStdString());
        // The three rounds share one list, so it must be emptied for each to expect exactly one
        // report.
        reports.clear();
        // Built here and not through the helper, which shows the widget and spins and so would
        // hide the moment before the first frame.
        auto widget = std::make_unique<MpesaFlowWidget>(
            [this](const QString& number) { reports.append(number); }, initial, [] {});
        EXPECT_EQ(widget->phoneField()->text(), "712345678");
        EXPECT_TRUE(reports.isEmpty()) << "reported before the first frame";
        widget->show();
        spin(std::chrono::milliseconds(20));
        EXPECT_EQ(reports, QStringList{"+254712345678"});
        EXPECT_TRUE(widget->isValid());
    }
    // A stored number that fails validation is shown but never reported.
    reports.clear();
    // The leading zero is still stripped for display, although the prefix 731 is refused.
    auto invalid = entry("0731234567");
    EXPECT_EQ(invalid->phoneField()->text(), "731234567");
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(Entry, ReportsOnlyChangesOfValidityOrANewValidNumber) {
    auto widget = entry();
    // A typed leading zero is kept and uses one of the nine places, so the final 8 finds no room
    // and the text stays invalid throughout.
    type(*widget, "0712345678");
    EXPECT_EQ(widget->phoneField()->text(), "071234567") << "digits stop at nine";
    EXPECT_TRUE(reports.isEmpty()) << "an entry that stays invalid is not reported";

    widget->phoneField()->clear();
    reports.clear();
    // The first eight keys leave the entry invalid and silent; only the ninth makes the single
    // report.
    type(*widget, "712345678");
    EXPECT_EQ(reports, QStringList{"+254712345678"});
    QTest::keyClick(widget->phoneField(), Qt::Key_Backspace);
    // The second deletion goes from invalid to invalid, so it adds nothing.
    QTest::keyClick(widget->phoneField(), Qt::Key_Backspace);
    EXPECT_EQ(reports, (QStringList{"+254712345678", ""})) << "one empty report for the loss";
    type(*widget, "78");
    EXPECT_EQ(reports, (QStringList{"+254712345678", "", "+254712345678"}));
    // Deleting the 8 adds a fourth report, the empty one, and typing 9 adds the fifth with the new
    // number.
    QTest::keyClick(widget->phoneField(), Qt::Key_Backspace);
    type(*widget, "9");
    EXPECT_EQ(reports.last(), "+254712345679") << "another valid number is reported";
    EXPECT_EQ(reports.size(), 5);

    type(*widget, " a-");
    EXPECT_EQ(widget->phoneField()->text(), "712345679") << "only digits are accepted";
}

TEST_F(Entry, ProgressPanelsAndMessage) {
    auto widget = entry();
    EXPECT_EQ(widget->statusBox(), nullptr);
    // Before the PIN phase the seconds are not shown: the 60 passed here appears nowhere in the
    // line.
    widget->setProgress(true, false, 60, std::nullopt);
    ASSERT_NE(widget->statusBox(), nullptr);
    EXPECT_EQ(widget->statusTitle(), "Initiating STK Push...");
    EXPECT_EQ(widget->statusLine(), "Sending request to your phone...");
    EXPECT_FALSE(widget->refreshButton()->isVisible());

    // Both phases are set at once, and an error with them: the panel shows the later phase, and
    // the message appears beside it instead of replacing it.
    widget->setProgress(true, true, 42, QStringLiteral("STK Push failed: x"));
    EXPECT_EQ(widget->statusTitle(), "Waiting for M-Pesa PIN...") << "waiting wins";
    EXPECT_EQ(widget->statusLine(), "Check your phone and enter your PIN (42s)");
    EXPECT_EQ(widget->errorText(), "STK Push failed: x");
    ASSERT_TRUE(widget->refreshButton()->isVisible());
    QTest::mouseClick(widget->refreshButton(), Qt::LeftButton);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(widget->phoneField()->isEnabled()) << "the field stays editable";

    // With neither phase on, the panel is gone altogether, and passing no message clears the old
    // one.
    widget->setProgress(false, false, 0, std::nullopt);
    EXPECT_EQ(widget->statusBox(), nullptr);
    EXPECT_EQ(widget->errorText(), "");
}

TEST(SummaryCard, PriceRowsAndTotals) {
    AppTheme::install();
    struct Case {
        std::optional<QString> discount;
        QStringList values;
    };
    // A discount of 0 still gets its row, "-0"; only an absent discount leaves the row out. With
    // 25 the total is 100 - 25 = 75.
    const Case cases[] = {
        {QString("25"), {"100", "-25", "KES 75"}},
        {QString("0"), {"100", "-0", "KES 100"}},
        {std::nullopt, {"100", "KES 100"}},
    };
    for (const Case& c : cases) {
        PurchaseSummaryCard card({.title = "Premium Monthly",
                                  .typeLabel = "unknownMedia",
                                  .subtotal = "100",
                                  .imagePath = "assets/images/premium_sub_monthly.webp",
                                  .discount = c.discount,
                                  .isSubscription = true});
        EXPECT_EQ(card.priceValues(), c.values);
        // The subscription flag overrides the type label, which would otherwise be the chip's
        // text.
        EXPECT_EQ(card.chipText(), "Subscription");
    }
    // The two plans' pictures ship with the app: the card shows them, not the broken image.
    for (const QString plan : {"premium_sub_monthly", "premium_flash_sale"}) {
        SCOPED_TRACE(plan.toStdString());
        PurchaseSummaryCard card({.title = "Premium",
                                  .typeLabel = "unknownMedia",
                                  .subtotal = "100",
                                  .imagePath = "assets/images/" + plan + ".webp",
                                  .isSubscription = true});
        card.show();
        auto* picture = card.findChild<CustomImageWidget*>();
        ASSERT_NE(picture, nullptr);
        // Waits for loading to end in either way, so a picture that fails is reported by the state
        // check below and not as a timeout.
        EXPECT_TRUE(kv::test::spinUntil(
            [&] { return picture->state() != CustomImageWidget::State::loading; }));
        EXPECT_EQ(picture->state(), CustomImageWidget::State::shown);
        EXPECT_FALSE(picture->showsErrorImage());
        // Its corners are rounded: against the same picture unrounded, a corner differs and
        // the middle does not.
        CustomImageWidget square({.source = picture->options().source,
                                  .height = 120,
                                  .width = 80,
                                  .fit = kv::ImageFit::cover,
                                  .alignment = Qt::AlignTop | Qt::AlignHCenter});
        square.show();
        ASSERT_TRUE(
            kv::test::spinUntil([&] { return square.state() == CustomImageWidget::State::shown; }));
        const QImage rounded = picture->grab().toImage();
        const QImage plain = square.grab().toImage();
        EXPECT_NE(rounded.pixelColor(0, 0), plain.pixelColor(0, 0));
        EXPECT_EQ(rounded.pixelColor(40, 60), plain.pixelColor(40, 60));
    }
    PurchaseSummaryCard movie(
        {.title = "Night", .typeLabel = "movie", .subtotal = "150", .imagePath = "posters/a.jpg"});
    EXPECT_EQ(movie.chipText(), "movie");
    // Only digits and dots count; what does not read is 0.
    EXPECT_EQ(PurchaseSummaryCard::totalText("KES 1,200.50", QString("200.5")), "KES 1000");
    EXPECT_EQ(PurchaseSummaryCard::totalText("abc", std::nullopt), "KES 0");
    // "1.2.3" holds only digits and dots but is no number, so it counts as 0, and so does the
    // discount "x": 0 - 0 = 0.
    EXPECT_EQ(PurchaseSummaryCard::totalText("1.2.3", QString("x")), "KES 0");
}

}  // namespace
