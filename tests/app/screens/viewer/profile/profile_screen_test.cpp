// The profile page offscreen, over the real preferences store and boxes in a temporary
// folder: what it shows without a user, the role badges and the expiry pill, the switches
// and the two quality dialogs, the theme selector, the "coming soon" rows and the
// account-deletion dialog.

#include "app/screens/viewer/profile/profile_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "app/constants/app_theme.h"
#include "app/providers/ui/app_preferences_provider.h"
#include "app/providers/ui/app_theme_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/viewer/profile/profile_header_widget.h"
#include "app/screens/viewer/profile/profile_section_widget.h"
#include "app/screens/viewer/profile/purchase_history_widget.h"
#include "app/screens/viewer/profile/quality_dialog.h"
#include "app/screens/viewer/profile/theme_selector_widget.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "tests/app/screens/viewer/profile/profile_test_window.h"
#include "tests/app/support/sample_records.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/overlays/overlay_route.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;

namespace {

// Each test gets its own `page`, so preferences, user and recorded snack bars start afresh. What
// must be there when the page is built, such as a signed-in user, is set before `page.open()`; the
// row helpers need the page open, because they go through `screen()`.
class Profile : public ::testing::Test {
protected:
    // Runs once for the suite. With a transition time of zero a theme change takes its final
    // colours at once, so a colour read straight after it is not one from the middle of an
    // animation.
    static void SetUpTestSuite() {
        AppTheme::install();
        kv::ThemeManager::instance().setTransitionDuration(std::chrono::milliseconds(0));
    }

    kv::test::ProfileWindow page;

    ProfileScreen* screen() const { return page.screen(); }
    AppPreferencesProvider& preferences() {
        return page.scope.scope().get<AppPreferencesProvider>();
    }
    // Looks through the three sections in order and returns the first row with this title. An
    // unknown title is recorded as a failure and gives nullptr, so the message names the missing
    // row.
    ProfileListItemWidget* row(const QString& title) {
        for (ProfileSectionWidget* section :
             {screen()->accountSection(), screen()->preferencesSection(),
              screen()->supportSection()})
            if (ProfileListItemWidget* found = section->row(title)) return found;
        ADD_FAILURE() << "no row " << title.toStdString();
        return nullptr;
    }
    void tapRow(const QString& title) {
        ProfileListItemWidget* widget = row(title);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(widget);
        // The click lands 30 pixels from the left edge, at half the height, so on a row with a
        // switch it hits the text and not the switch.
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(30, widget->height() / 2));
    }
    QualityDialog* openQualityDialog(const QString& rowTitle) {
        tapRow(rowTitle);
        // The dialog is pushed on a later turn, so the top route is polled. If it never appears
        // the result is nullptr, which is why callers assert it before use.
        EXPECT_TRUE(spinUntil([&] { return page.top<QualityDialog>() != nullptr; }));
        return page.top<QualityDialog>();
    }
    static QStringList labels(const QualityDialog* dialog) {
        QStringList out;
        // The texts keep the order of `values()`, so comparing the lists checks the order of the
        // choices as well as their wording.
        for (const QualitySetting value : dialog->values())
            out.append(dialog->choice(value)->text());
        return out;
    }
    // Waits for `setUser` to finish, so the holder already has the user when the next line runs.
    void signIn(Users user) { runTask(page.scope.scope().get<UserProvider>().setUser(user)); }
};

TEST_F(Profile, WithoutAUserShowsTheGuestValuesAndThePreferencesStillWork) {
    page.open();
    ASSERT_TRUE(screen());
    ProfileHeaderWidget* header = screen()->header();
    EXPECT_EQ(header->shownName(), "Guest User");
    EXPECT_EQ(header->shownEmail(), "Sign in to sync account");
    // Without a user the badge is that of a plain viewer, not an empty one.
    EXPECT_EQ(header->badge().label, "Viewer");
    EXPECT_EQ(header->badge().icon, "person_outline");
    EXPECT_TRUE(header->avatarAsset().isEmpty());
    EXPECT_TRUE(header->expiryText().isEmpty());
    EXPECT_TRUE(row("Phone Number")->shownSubtitle().isEmpty());
    EXPECT_TRUE(screen()->purchaseHistory()->showsEmptyState());
    // Section titles are in the primary colour, over their text role's own colour.
    for (QLabel* label : screen()->findChildren<QLabel*>()) {
        if (label->text() != "Account Settings") continue;
        // A widget's style is normally applied when it is first polished; polishing it here makes
        // sure the palette read next is the final one.
        label->ensurePolished();
        EXPECT_EQ(label->palette().color(QPalette::WindowText),
                  kv::currentTheme().color(kv::ColorRole::primary));
    }

    // A switch of the page reaches the holder and the store, without a user.
    ProfileListItemWidget* saving = row("Data Saving Mode");
    // `toggle()` is null for a row without a switch, so it is asserted before it is used.
    ASSERT_TRUE(saving->toggle());
    EXPECT_FALSE(saving->toggle()->isChecked());
    saving->toggle()->click();
    // The holder changes within the click, so it is read at once. The store is written later, so
    // the check after this one polls.
    EXPECT_TRUE(preferences().settings().isDataSavingMode);
    EXPECT_TRUE(spinUntil(
        [&] { return page.scope.prefs().getBool(QStringLiteral("pref_data_saving")) == true; }));
    EXPECT_TRUE(row("Data Saving Mode")->toggle()->isChecked());
    // A change made elsewhere shows on the switch.
    runTask(preferences().toggleAutoPlayNextEpisode(false));
    // The task has finished by now, and the switch must already follow the holder without the page
    // being opened again.
    EXPECT_FALSE(row("Auto-play Next Episode")->toggle()->isChecked());
    // A toggle row's text does nothing.
    tapRow("Notifications");
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a wrong
    // toggle or a pushed route time to show up.
    spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(preferences().settings().isNotificationsEnabled);
    // One route means the profile page alone, with no dialog or sheet over it.
    EXPECT_EQ(page.routeCount(), 1);
}

TEST_F(Profile, TheSignedInUserFillsTheHeaderAndThePhoneRow) {
    Users user = kv::test::sampleUser();
    user.role = UserRole::viewer;
    user.isPremium = false;
    // Signing in before `open()` checks that the page takes its first values from the holder. The
    // `clearUser` further down checks that an open page follows later changes.
    signIn(user);
    page.open();
    EXPECT_EQ(screen()->header()->shownName(), "Ann");
    EXPECT_EQ(screen()->header()->shownEmail(), "ann@example.com");
    EXPECT_EQ(screen()->header()->avatarAsset(), "assets/profile/Profile_r2_c2.webp");
    EXPECT_EQ(row("Phone Number")->shownSubtitle(), "254700000000");
    // The cleared user gives the guest values again.
    runTask(page.scope.scope().get<UserProvider>().clearUser());
    EXPECT_EQ(screen()->header()->shownName(), "Guest User");
    EXPECT_TRUE(row("Phone Number")->shownSubtitle().isEmpty());
}

// Premium replaces the badge of a viewer only: a premium dj stays "DJ" and a premium dev stays
// "Developer". The expiry pill needs both the premium flag and a date, so either one alone gives
// no pill.
TEST_F(Profile, RoleBadgesAndTheExpiryPill) {
    const kv::Theme& theme = kv::currentTheme();
    // The time of day must not show: 10:30 on 5 January 2026 gives "Expires: Jan 5, 2026".
    const QDateTime expiry(QDate(2026, 1, 5), QTime(10, 30));
    struct Case {
        const char* name;
        UserRole role;
        bool premium;
        std::optional<QDateTime> expiry;
        const char* label;
        const char* icon;
        QColor color;
        const char* pill;  // "" for none
    };
    const Case cases[] = {
        {"premium viewer", UserRole::viewer, true, expiry, "Premium", "star", QColor(0xFFF39C12),
         "Expires: Jan 5, 2026"},
        {"premium dj keeps the role", UserRole::dj, true, expiry, "DJ", "mic", QColor(0xFFE94560),
         "Expires: Jan 5, 2026"},
        {"premium without expiry", UserRole::viewer, true, std::nullopt, "Premium", "star",
         QColor(0xFFF39C12), ""},
        {"expiry without premium", UserRole::viewer, false, expiry, "Viewer", "person_outline",
         theme.color(kv::ColorRole::onSurfaceVariant), ""},
        {"developer", UserRole::dev, true, std::nullopt, "Developer", "code",
         theme.color(kv::ColorRole::primary), ""},
        {"owner", UserRole::owner, false, std::nullopt, "Owner", "diamond", QColor(0xFF4CAF50), ""},
        {"admin", UserRole::admin, false, std::nullopt, "Admin", "security", QColor(0xFFE94560),
         ""},
    };
    // One header serves all the cases, so a value left over from the case before would be caught.
    // The third case, for example, expects no pill right after the second has shown one.
    ProfileHeaderWidget header({}, {});
    for (const Case& c : cases) {
        // Adds the case's name to a failure message, since every case fails on the same lines.
        SCOPED_TRACE(c.name);
        header.setValues({.name = "N",
                          .email = "e",
                          .role = c.role,
                          .isPremium = c.premium,
                          .premiumExpiry = c.expiry});
        const RoleProperties badge = header.badge();
        EXPECT_EQ(badge.label, c.label);
        EXPECT_EQ(badge.icon, c.icon);
        EXPECT_EQ(badge.color, c.color);
        // "" equals both an empty and a null QString, so a case without a pill passes with either.
        EXPECT_EQ(header.expiryText(), c.pill);
    }
}

TEST_F(Profile, QualityDialogsOfferTheirValuesAndChangeOnlyTheirOwnSetting) {
    page.open();
    // The same page is used throughout, so each dialog opens over the settings that the one before
    // it left.
    QualityDialog* download = openQualityDialog("Download Quality");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->title(), "Download Quality");
    // Downloads have no "auto" choice; the streaming list below starts with it.
    EXPECT_EQ(labels(download), (QStringList{"low", "medium", "high", "ultraHd"}));
    // Nothing has been stored yet, so "high" is the default here. The empty store checked below
    // shows that a default is marked without being written.
    EXPECT_TRUE(download->choice(QualitySetting::high)->isChecked());
    // The marked value: the dialog stays and nothing is stored.
    download->choice(QualitySetting::high)->click();
    spin(std::chrono::milliseconds(50));
    // The same dialog must still be on top. A dialog that closed and opened again would be another
    // object and fail here.
    EXPECT_EQ(page.top<QualityDialog>(), download);
    EXPECT_FALSE(page.scope.prefs().getString(QStringLiteral("pref_download_quality")));
    download->choice(QualitySetting::low)->click();
    // Waits for both effects together, the dialog gone and the holder changed, so the test does
    // not depend on which of them comes first.
    ASSERT_TRUE(spinUntil([&] {
        return page.routeCount() == 1 &&
               preferences().settings().downloadQuality == QualitySetting::low;
    }));
    // Both settings began at "high", so a dialog that wrote to the wrong setting, or to both,
    // would show here.
    EXPECT_EQ(preferences().settings().streamingQuality, QualitySetting::high);
    EXPECT_TRUE(spinUntil([&] {
        return page.scope.prefs().getString(QStringLiteral("pref_download_quality")) == "low";
    }));

    QualityDialog* stream = openQualityDialog("Streaming Quality");
    ASSERT_TRUE(stream);
    // The row is called "Streaming Quality" but its dialog "Stream Quality"; the row is looked up
    // by the first text, the dialog checked by the second.
    EXPECT_EQ(stream->title(), "Stream Quality");
    EXPECT_EQ(labels(stream), (QStringList{"auto", "low", "medium", "high", "ultraHd"}));
    EXPECT_TRUE(stream->choice(QualitySetting::high)->isChecked());
    stream->choice(QualitySetting::Auto)->click();
    ASSERT_TRUE(spinUntil([&] {
        return page.routeCount() == 1 &&
               preferences().settings().streamingQuality == QualitySetting::Auto;
    }));
    // The download setting keeps the "low" chosen before, so the streaming dialog changed only its
    // own value.
    EXPECT_EQ(preferences().settings().downloadQuality, QualitySetting::low);
    EXPECT_TRUE(spinUntil([&] {
        return page.scope.prefs().getString(QStringLiteral("pref_stream_quality")) == "auto";
    }));

    // The next dialog marks the value chosen; Escape closes it without a change.
    download = openQualityDialog("Download Quality");
    ASSERT_TRUE(download);
    EXPECT_TRUE(download->choice(QualitySetting::low)->isChecked());
    // The key goes to the route on top, which is the dialog's, not to the page below it.
    QTest::keyClick(page.navigator->currentRoute(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return page.routeCount() == 1; }));
    // Still "low", the value chosen in the first dialog, so closing by Escape stores nothing new.
    EXPECT_EQ(preferences().settings().downloadQuality, QualitySetting::low);
}

TEST_F(Profile, ChoosingTheCurrentThemeAgainStoresItAndConfirms) {
    page.open();
    ThemeSelectorWidget* themes = screen()->themeSelector();
    AppThemeProvider& holder = page.scope.scope().get<AppThemeProvider>();
    EXPECT_TRUE(themes->isMarked(holder.themeMode()));
    // Clicks the middle of the option for `mode` as a user would, so the whole path from the
    // widget to the holder is tested and not just the holder's setter.
    const auto tap = [&](kv::ThemeMode mode) {
        TVFocusWrapper* option = themes->option(mode);
        QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
    };
    tap(kv::ThemeMode::dark);
    // The holder has the new mode as soon as the click returns; the mark and the store are polled
    // because they may follow later.
    EXPECT_EQ(holder.themeMode(), kv::ThemeMode::dark);
    EXPECT_TRUE(spinUntil([&] { return themes->isMarked(kv::ThemeMode::dark); }));
    EXPECT_FALSE(themes->isMarked(kv::ThemeMode::system));
    // The stored text carries the type's name, "ThemeMode.dark" and not "dark".
    EXPECT_TRUE(spinUntil([&] {
        return page.scope.prefs().getString(QStringLiteral("theme_mode")) == "ThemeMode.dark";
    }));
    int notified = 0;
    // Connected after the first tap, so the counter sees only the second one, which chooses the
    // mode already set.
    QObject::connect(&holder, &AppThemeProvider::changed, &holder, [&] { ++notified; });
    tap(kv::ThemeMode::dark);
    // Choosing the same mode again still notifies, exactly once.
    EXPECT_EQ(notified, 1);
    page.flushBars();
    // Both taps confirm, the second one too although the mode did not change. The bars are flushed
    // first, because a queued bar is recorded only when it shows.
    EXPECT_EQ(page.bars, (QStringList{"Theme updated", "Theme updated"}));
    // `value(1)` is the second bar's colour; if that bar is missing it gives an invalid colour,
    // and the check fails without reading past the end.
    EXPECT_EQ(page.barColors.value(1), QColor(0xFF4CAF50));
    tap(kv::ThemeMode::system);
    // The system mode is stored as the absence of the key, so the check is that "theme_mode" has
    // gone, not that it holds some text.
    EXPECT_TRUE(spinUntil(
        [&] { return !page.scope.prefs().getString(QStringLiteral("theme_mode")).has_value(); }));
    // The theme manager is one object for the whole process, so the mode is put back to light;
    // otherwise later tests would run with the mode chosen here.
    kv::ThemeManager::instance().setMode(kv::ThemeMode::light);
    kv::ThemeManager::instance().applyNow();
}

TEST_F(Profile, ComingSoonRowsAndAccountDeletionOnlyShowTheirMessages) {
    Users user = kv::test::sampleUser();
    signIn(user);
    page.open();
    // Title of the row to tap, then the message expected. The two mostly share their words, but
    // "Phone Number" answers with "Phone Settings".
    const std::pair<const char*, const char*> rows[] = {
        {"Edit Profile", "Edit Profile feature coming soon"},
        {"Change Password", "Change Password feature coming soon"},
        {"Phone Number", "Phone Settings feature coming soon"},
        {"Help Center", "Help Center feature coming soon"},
        {"Contact Us", "Contact Us feature coming soon"},
        {"Terms of Service", "Terms of Service feature coming soon"},
    };
    for (const auto& [title, message] : rows) {
        SCOPED_TRACE(title);
        tapRow(title);
        // Draining the queue after every tap makes the last recorded bar the one this row caused.
        page.flushBars();
        // With no bar recorded the index is -1, for which `value` returns an empty string, so the
        // check fails instead of crashing.
        EXPECT_EQ(page.bars.value(page.bars.size() - 1), QString::fromLatin1(message));
        EXPECT_EQ(page.barColors.value(page.bars.size() - 1),
                  kv::currentTheme().color(kv::ColorRole::error));
        // The tap must show a message only and open no page.
        EXPECT_EQ(page.routeCount(), 1);
    }
    screen()->purchaseHistory()->viewAllButton()->click();
    page.flushBars();
    EXPECT_EQ(page.bars.last(), "Purchase History feature coming soon");

    // Menu, its row, then the dialog's two buttons.
    screen()->menuButton()->click();
    QWidget* menuRow = nullptr;
    // The row can exist before its sheet is shown, so it must be visible too before it is clicked.
    // The search starts at the window, as the sheet is not part of the page's own widgets.
    ASSERT_TRUE(spinUntil([&] {
        menuRow = page.window->findChild<QWidget*>(QStringLiteral("deleteAccountRow"));
        return menuRow && menuRow->isVisible();
    }));
    QTest::mouseClick(menuRow, Qt::LeftButton, {}, menuRow->rect().center());
    kv::AlertDialog* dialog = nullptr;
    // Assigns `dialog` inside the condition, so it points at the open dialog once the wait
    // succeeds.
    ASSERT_TRUE(spinUntil([&] { return (dialog = page.top<kv::AlertDialog>()) != nullptr; }));
    EXPECT_EQ(page.routeCount(), 2);  // the sheet closed first
    EXPECT_EQ(dialog->titleLabel()->text(), "Delete Account");
    // Captures `dialog` by reference, so the same lambda searches whichever dialog was assigned
    // last: first the one opened from the menu, then the one opened directly. The cast gives both
    // returns the same type, which the lambda needs.
    const auto button = [&](const QString& text) {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return static_cast<QPushButton*>(nullptr);
    };
    button("Cancel")->click();
    ASSERT_TRUE(spinUntil([&] { return page.routeCount() == 1; }));
    // Marks where the earlier messages end, so the check below sees only the bars shown after this
    // point.
    const int barsBefore = int(page.bars.size());
    // Opens the dialog directly this time; the way through the menu was covered above.
    screen()->showDeleteAccountDialog();
    ASSERT_TRUE(spinUntil([&] { return (dialog = page.top<kv::AlertDialog>()) != nullptr; }));
    button("Delete")->click();
    ASSERT_TRUE(spinUntil([&] { return page.routeCount() == 1; }));
    page.flushBars();
    // The whole remainder is compared, so exactly one bar may follow "Delete", and none from
    // "Cancel", whose bars would fall after the mark too if they were still queued.
    EXPECT_EQ(page.bars.mid(barsBefore),
              QStringList{"Account deletion is not available at this time"});
    // Confirming the deletion must leave the user signed in.
    EXPECT_TRUE(page.scope.scope().get<UserProvider>().currentUser().has_value());
}

}  // namespace
