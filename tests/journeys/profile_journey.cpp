// The profile: the theme, the quality dialogs, a toggle, a purchase's receipt, logout and
// signing in again to the same purchases.

#include <QAbstractButton>
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QRadioButton>

#include "app/models/posters/movie.h"
#include "app/screens/viewer/profile/profile_list_item.h"
#include "tests/journeys/support/journey.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv::journey {

namespace {

int purchaseRows(const QWidget* window) {
    int count = 0;
    for (QWidget* row : window->findChildren<QWidget*>(QStringLiteral("purchaseRow")))
        if (row->isVisible()) ++count;
    return count;
}

}  // namespace

TEST_F(Journey, Profile) {
    // The viewer bought a movie on another device: the server holds the purchase.
    const QJsonObject bought = librarySection(QStringLiteral("movies")).first().toObject();
    const QString itemId = bought.value("id").toString();
    ASSERT_FALSE(itemId.isEmpty());
    const QString receipt = QStringLiteral("TXN%1").arg(QDateTime::currentMSecsSinceEpoch());
    int status = 0;
    admin("PUT", QStringLiteral("/documents/users/%1/purchases/%2").arg(viewer.uid, itemId),
          {{"fields",
            QJsonObject{{"itemId", QJsonObject{{"stringValue", itemId}}},
                        {"itemType", QJsonObject{{"stringValue", "movie"}}},
                        {"amount", QJsonObject{{"doubleValue", 150.0}}},
                        {"currency", QJsonObject{{"stringValue", "KES"}}},
                        {"paymentMethod", QJsonObject{{"stringValue", "M-PESA"}}},
                        {"purchaseStatus", QJsonObject{{"stringValue", "complete"}}},
                        {"purchaseDate",
                         QJsonObject{{"timestampValue", QDateTime::currentDateTimeUtc().toString(
                                                            Qt::ISODateWithMs)}}},
                        {"receiptData", QJsonObject{{"stringValue", receipt}}},
                        {"isDirty", QJsonObject{{"booleanValue", false}}}}}},
          &status);
    ASSERT_EQ(status, 200);

    launch();
    reachLogin();
    signIn(viewer);
    click(waitFor(QStringLiteral("profileAvatar")));
    waitForRoute(QStringLiteral("/profile-screen"));
    ASSERT_TRUE(waitUntil([&] { return purchaseRows(window()) == 1; }))
        << "the purchase made elsewhere is not listed";
    EXPECT_TRUE(showsText(bought.value("title").toString()));
    settle(600ms);
    snap(QStringLiteral("profile"));

    // The theme: Dark, then Light, each applied at once.
    clickLabel(QStringLiteral("Dark"));
    ASSERT_TRUE(
        waitUntil([] { return kv::ThemeManager::instance().mode() == kv::ThemeMode::dark; }));
    snap(QStringLiteral("theme-dark"));
    clickLabel(QStringLiteral("Light"));
    ASSERT_TRUE(
        waitUntil([] { return kv::ThemeManager::instance().mode() == kv::ThemeMode::light; }));
    snap(QStringLiteral("theme-light"));
    // The theme's message lies over the rows below it for a while, as a user sees.
    ASSERT_TRUE(waitUntil([&] { return snackBar().isEmpty(); }, 15s)) << snackBar().toStdString();

    // The quality dialogs: a choice closes the dialog and stands in the row.
    clickLabel(QStringLiteral("Download Quality"));
    ASSERT_TRUE(waitForButton(QStringLiteral("medium")) || waitForButton(QStringLiteral("high")));
    snap(QStringLiteral("download-quality"));
    QAbstractButton* choice = button(QStringLiteral("high"));
    if (choice && qobject_cast<QRadioButton*>(choice)->isChecked())
        choice = button(QStringLiteral("medium"));
    ASSERT_TRUE(choice);
    const QString chosen = choice->text();
    // On its mark, where a user clicks a choice.
    click(choice, QPoint(10, choice->height() / 2));
    ASSERT_TRUE(waitUntil([&] {
        return !button(chosen) || !qobject_cast<QRadioButton*>(button(chosen));
    })) << "the dialog stayed open";
    clickLabel(QStringLiteral("Streaming Quality"));
    ASSERT_TRUE(waitForButton(QStringLiteral("low")));
    snap(QStringLiteral("streaming-quality"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !button(QStringLiteral("low")); }))
        << "Escape kept the dialog";

    // A toggle: the switch of "Data Saving Mode" turns on and off by clicks.
    QWidget* saving = waitForLabel(QStringLiteral("Data Saving Mode"));
    ProfileListItemWidget* item = nullptr;
    for (QWidget* w = saving; w && !item; w = w->parentWidget())
        item = qobject_cast<ProfileListItemWidget*>(w);
    ASSERT_TRUE(item && item->toggle());
    const bool wasOn = item->toggle()->isChecked();
    click(item->toggle());
    EXPECT_NE(item->toggle()->isChecked(), wasOn);
    snap(QStringLiteral("toggled"));
    click(item->toggle());
    EXPECT_EQ(item->toggle()->isChecked(), wasOn);

    // The purchase's receipt sheet.
    click(waitFor(QStringLiteral("purchaseRow")));
    ASSERT_TRUE(waitFor(QStringLiteral("purchaseDetailsSheet")));
    ASSERT_TRUE(waitUntil([&] { return showsText(receipt); })) << "the receipt is not shown";
    snap(QStringLiteral("receipt"));
    clickButton(QStringLiteral("Close"));
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("purchaseDetailsSheet")); }));

    // Logout, and the same account again: the same purchases.
    click(waitFor(QStringLiteral("profileLogout")));
    click(QStringLiteral("logoutConfirm"));
    waitForRoute(QStringLiteral("/login-screen"));
    snap(QStringLiteral("logged-out"));
    signIn(viewer);
    click(waitFor(QStringLiteral("profileAvatar")));
    waitForRoute(QStringLiteral("/profile-screen"));
    ASSERT_TRUE(waitUntil([&] { return purchaseRows(window()) == 1; }))
        << "signed in again, the purchases differ";
    snap(QStringLiteral("profile-again"));
}

}  // namespace kv::journey
