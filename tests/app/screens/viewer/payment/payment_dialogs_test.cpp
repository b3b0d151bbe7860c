// The success and receipt dialogs offscreen: the success dialog's texts and date, the
// receipt's rows, and "Save to Gallery" writing a real PNG into the pictures folder of a
// temporary home (and saying so only once it is written).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/constants/app_theme.h"
#include "app/screens/viewer/payment/payment_success_dialog.h"
#include "app/screens/viewer/payment/receipt_dialog.h"
#include "platform/async/async.h"
#include "tests/app/support/test_window.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::spin;
using kv::test::spinUntil;

namespace {

// The expected values in the receipt tests repeat these strings, and the transaction ID is also
// part of the saved file's name, so a change here has to be made there too.
ReceiptDialog::Options receipt() {
    return {.transactionId = "TXN1741161600000",
            .amount = "KES 75.00",
            .itemName = "premium (flash sale)",
            .date = "5/3/2025",
            .customer = "Test Viewer"};
}

TEST(SuccessDialog, TextsDateAndActions) {
    AppTheme::install();
    int watched = 0;
    int receipts = 0;
    // The date is passed in, so the expected text does not depend on the day the test runs: 5
    // March 2025 must read 05/03/2025, day first and padded to two digits.
    PaymentSuccessDialog dialog({.transactionId = "TXN1741161600000",
                                 .amount = "KES 75.00",
                                 .itemName = "Premium (Flash Sale)",
                                 .onWatchNow = [&] { ++watched; },
                                 .onReceipt = [&] { ++receipts; },
                                 .today = QDate(2025, 3, 5)});
    EXPECT_EQ(dialog.detailValues(),
              (QStringList{"TXN1741161600000", "KES 75.00", "Premium (Flash Sale)", "05/03/2025"}));
    EXPECT_EQ(dialog.message(),
              "Your payment has been processed successfully. You now have access to "
              "\"Premium (Flash Sale)\".");
    // A day of 31 cannot be a month, so this date settles the order of day and month.
    EXPECT_EQ(PaymentSuccessDialog::dateText(QDate(2025, 12, 31)), "31/12/2025");
    dialog.show();
    QTest::mouseClick(dialog.receiptButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.watchNowButton(), Qt::LeftButton);
    // Exactly 1 each: 0 would mean a lost click, and 2 a callback run by both buttons or twice by
    // one.
    EXPECT_EQ(receipts, 1);
    EXPECT_EQ(watched, 1);
}

// Gives each test a blank window and a temporary home, so that saved receipts land where the test
// can list them. The environment belongs to the whole process, which is why SetUp() keeps the old
// values and TearDown() puts them back.
class Receipt : public ::testing::Test, public kv::test::TestWindow {
protected:
    void SetUp() override {
        AppTheme::install();
        ASSERT_TRUE(home.isValid());
        // The pictures folder follows the home folder (no XDG user dirs file there).
        oldHome = qgetenv("HOME");
        // Left set, this variable would lead the lookup to the user's own config folder, where a
        // user dirs file can name another pictures folder.
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        openWindow(
            QSize(480, 700),
            kv::RouteTable{
                {"/blank", [](const kv::RouteSettings&) { return std::make_unique<QWidget>(); }}},
            "/blank");
    }
    void TearDown() override {
        // The window goes first, so its widgets are destroyed while HOME still names the temporary
        // folder.
        window.reset();
        qputenv("HOME", oldHome);
        // qgetenv() returns an empty array for an unset variable as well as for an empty one; both
        // end up unset here.
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }
    // Opens `make`'s dialog over the blank page and waits for its first frame.
    template <typename Dialog>
    Dialog* open(std::function<std::unique_ptr<QWidget>()> make) {
        kv::DialogOptions options;
        options.paintSurface = false;
        // The builder holds `make` by value because it may run later, from the event loop. The
        // dialog's result is not awaited, since the tests need the dialog while it is still open.
        kv::detach("dialog", kv::showDialog(
                                 navigator->routes().first()->content(),
                                 [make](const kv::RouteSettings&) { return make(); }, options));
        // A timeout is recorded but does not stop the test, and null is then returned.
        EXPECT_TRUE(spinUntil([&] { return top<Dialog>() != nullptr; }));
        spin(std::chrono::milliseconds(30));
        return top<Dialog>();
    }
    ReceiptDialog* open() {
        return open<ReceiptDialog>([] { return std::make_unique<ReceiptDialog>(receipt()); });
    }
    ReceiptDialog* shown() const { return top<ReceiptDialog>(); }
    QString bar() const {
        // With no bar on show this gives an empty string, so a comparison fails cleanly instead of
        // reading through null.
        return messenger->currentSnackBar() ? messenger->currentSnackBar()->message() : QString();
    }

    QTemporaryDir home;
    QByteArray oldHome;
    QByteArray oldConfig;
};

TEST_F(Receipt, RowsAndTheSavedPicture) {
    ReceiptDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    const QList<QPair<QString, QString>> rows{{"Date", "5/3/2025"},
                                              {"Customer", "Test Viewer"},
                                              {"Transaction ID", "TXN1741161600000"},
                                              {"Amount Paid", "KES 75.00"}};
    EXPECT_EQ(dialog->rows(), rows);
    EXPECT_EQ(ReceiptDialog::picturesFolder(), home.path() + "/Pictures");

    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    const QString file = home.path() + "/Pictures/Korvane_Receipt_TXN1741161600000.png";
    // Nothing waits between the click and this check: the file has to be written by the time the
    // click returns.
    ASSERT_TRUE(QFile::exists(file));
    const QImage picture(file);
    ASSERT_FALSE(picture.isNull());
    // Lower bounds, because fonts and scaling can change the exact size.
    EXPECT_GE(picture.width(), 380);
    EXPECT_GT(picture.height(), 200);
    EXPECT_EQ(bar(), "Receipt saved to gallery");
    // The receipt has to be gone before the next open(), whose wait would otherwise be met at once
    // by the old dialog.
    EXPECT_TRUE(spinUntil([&] { return shown() == nullptr; })) << "the receipt closes";

    // A second save of the same receipt keeps the first file.
    const QByteArray first = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    messenger->removeCurrentSnackBar();
    QTest::mouseClick(open()->saveButton(), Qt::LeftButton);
    // The name is taken, so the second picture gets " (1)" before the extension; the bytes read
    // earlier then prove that the first file was not rewritten.
    EXPECT_TRUE(QFile::exists(home.path() + "/Pictures/Korvane_Receipt_TXN1741161600000 (1).png"));
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), first);
}

TEST_F(Receipt, AFailedWriteSaysSoAndNothingElse) {
    // A file where the pictures folder should be: the folder cannot be made.
    QFile blocker(home.path() + "/Pictures");
    // Opening for writing is enough to create the empty file that takes the folder's name.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTest::mouseClick(open()->saveButton(), Qt::LeftButton);
    // Only the start is compared, as the rest of the message gives the reason for the failure.
    EXPECT_TRUE(bar().startsWith("Receipt not saved: ")) << bar().toStdString();
    EXPECT_TRUE(spinUntil([&] { return shown() == nullptr; }));
    // The blocker must be the only file at the top of the home folder, so no receipt was left
    // beside it.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{"Pictures"});
}

// The colour of an icon's most opaque pixel: the colour it was drawn in.
QColor iconColour(const QAbstractButton* button) {
    const QImage image = button->icon().pixmap(button->iconSize()).toImage();
    // Starts fully transparent, and only a strictly higher alpha replaces it: a smoothed edge
    // pixel of alpha 128 gives way to an inner one of 255. An icon with nothing drawn comes out
    // black.
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > best.alpha())
                best = pixel;
    return best.rgb();
}

TEST_F(Receipt, ButtonIconsFollowAThemeSwitchWhileOpen) {
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    // Without a transition the theme has its final colours right after setMode(), so no blended
    // colour is read.
    themes.setTransitionDuration(std::chrono::milliseconds(0));
    // The theme manager is shared by the whole process, so the starting mode is set here and not
    // assumed.
    themes.setMode(kv::ThemeMode::light);
    const auto colour = [](kv::ColorRole role) { return kv::currentTheme().color(role).rgb(); };
    // The icons against the theme's colours, in the theme that is on and after a switch.
    const auto check = [&](const QString& dialog,
                           const QList<QPair<QAbstractButton*, kv::ColorRole>>& icons) {
        // Each round checks first and switches afterwards. Starting in light, round one checks
        // light and sets dark, round two checks dark and sets light, so the next call of check()
        // starts in light again.
        for (const kv::ThemeMode mode : {kv::ThemeMode::dark, kv::ThemeMode::light}) {
            for (const auto& [button, role] : icons) {
                SCOPED_TRACE(dialog.toStdString() + " " + button->text().toStdString());
                // If a role had the same colour in both themes, an icon that missed the switch
                // would still pass.
                ASSERT_NE(themes.lightTheme().color(role), themes.darkTheme().color(role));
                EXPECT_EQ(iconColour(button).rgb(), colour(role));
            }
            themes.setMode(mode);
            spin(std::chrono::milliseconds(20));
        }
    };
    PaymentSuccessDialog* success = open<PaymentSuccessDialog>([] {
        PaymentSuccessDialog::Options options;
        options.transactionId = "TXN1";
        options.amount = "KES 75.00";
        options.itemName = "Premium Monthly";
        return std::make_unique<PaymentSuccessDialog>(options);
    });
    ASSERT_NE(success, nullptr);
    check("success", {{success->receiptButton(), kv::ColorRole::primary},
                      {success->watchNowButton(), kv::ColorRole::onPrimary}});
    // The success dialog is closed first, so the receipt is checked alone on the blank page.
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return top<PaymentSuccessDialog>() == nullptr; }));

    ReceiptDialog* shownReceipt = open();
    ASSERT_NE(shownReceipt, nullptr);
    check("receipt", {{shownReceipt->closeButton(), kv::ColorRole::onSurfaceVariant},
                      {shownReceipt->saveButton(), kv::ColorRole::onPrimary}});
}

}  // namespace
