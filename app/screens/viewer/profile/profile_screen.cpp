/*
 * Builds the profile page and keeps it in step with the app's providers. The constructor lays out
 * the sections and subscribes to four providers; their notifications, and the route coming back to
 * the top, lead to refresh(), which reads the current state again and pushes it into the child
 * widgets. User actions go the other way, as coroutines that change a provider and leave the
 * redraw to its notification. Work that may outlast the page holds it through a QPointer and
 * checks that after waiting. Logout is the longest such path, and the order of its steps matters.
 */
#include "app/screens/viewer/profile/profile_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/ui/app_preferences_provider.h"
#include "app/providers/ui/app_theme_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/screens/viewer/profile/avatar_selection_widget.h"
#include "app/screens/viewer/profile/profile_dialogs.h"
#include "app/screens/viewer/profile/profile_formats.h"
#include "app/screens/viewer/profile/profile_header_widget.h"
#include "app/screens/viewer/profile/profile_section_widget.h"
#include "app/screens/viewer/profile/purchase_history_widget.h"
#include "app/screens/viewer/profile/quality_dialog.h"
#include "app/screens/viewer/profile/theme_selector_widget.h"
#include "app/services/sync_manager.h"
#include "platform/async/async.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/log/log.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/style_sheet.h"

namespace {

QToolButton* barButton(const QString& icon, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(44, 44);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(name);
    // Kept on the button so that paintBarIcon() can draw the same icon again in another colour.
    button->setProperty("kvIcon", icon);
    // Round and flat: the app's sheet has no tool-button rule, which leaves a square frame.
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 22px; background: transparent; }"
        "QToolButton:hover, QToolButton:focus { background: rgba(128, 128, 128, 40); }"));
    return button;
}

// The colour is fixed when the icon is made, so this has to run again after each theme change.
void paintBarIcon(QToolButton* button) {
    button->setIcon(kv::makeIcon(button->property("kvIcon").toString(),
                                 kv::currentTheme().color(kv::ColorRole::onSurface), 24));
}

}  // namespace

ProfileScreen::ProfileScreen(QWidget* parent) : QWidget(parent), app_(ScreenContext::current()) {
    // The route focuses its first focusable widget: the page itself, so the back button
    // shows no focus frame until Tab moves there.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("profileAppBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 6, 4, 6);
    back_ = barButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar);
    barRow->addWidget(back_);
    auto* title = new QLabel(QStringLiteral("Profile"), bar);
    kv::applyTextStyle(title, kv::TextRole::titleLarge);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    barRow->addWidget(title, 1);
    menu_ = barButton(QStringLiteral("more_vert"), QStringLiteral("Settings menu"), bar);
    barRow->addWidget(menu_);
    column->addWidget(bar);
    // Called once directly, since themeChanged reports later changes and not the theme already in
    // use.
    const auto paintBar = [this] {
        paintBarIcon(back_);
        paintBarIcon(menu_);
    };
    paintBar();
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this, paintBar);
    connect(back_, &QToolButton::clicked, this, [this] {
        // As a tab of the upload shell the page is no route of its own: nothing to close.
        kv::Route* route = kv::Route::of(this);
        // The page closes itself only when it is the content of the route found and that route is
        // not the first, so the navigator keeps a page to show.
        kv::Navigator* navigator = kv::Navigator::of(this);
        if (route && navigator && route->content() == this && !route->isFirst()) navigator->pop();
    });
    connect(menu_, &QToolButton::clicked, this, [this] { showSettingsMenu(); });

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("profileScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("profilePage"));
    auto* body = new QVBoxLayout(page);
    body->setContentsMargins(16, 8, 16, 24);
    body->setSpacing(20);

    // Starts with empty values; the refresh() at the end of the constructor fills them in.
    header_ = new ProfileHeaderWidget(
        {}, [this] { handleAvatarTap(); }, page);
    body->addWidget(header_);
    themes_ = new ThemeSelectorWidget(
        app_.holder<AppThemeProvider>().themeMode(),
        [this](kv::ThemeMode mode) {
            kv::detach(QStringLiteral("theme change"), handleThemeChange(mode));
        },
        page);
    body->addWidget(themes_);
    account_ = new ProfileSectionWidget(QStringLiteral("Account Settings"), accountItems(), page);
    body->addWidget(account_);
    preferences_ =
        new ProfileSectionWidget(QStringLiteral("App Preferences"), preferenceItems(), page);
    body->addWidget(preferences_);
    // The title lookup below captures these holders by reference, so they must outlive the
    // purchase list. The preference switches differ: they look their holder up when used.
    MoviesProvider& movies = app_.holder<MoviesProvider>();
    SeriesProvider& series = app_.holder<SeriesProvider>();
    CollectionsProvider& collections = app_.holder<CollectionsProvider>();
    purchases_ = new PurchaseHistoryWidget(
        {},
        [&movies, &series, &collections](const Purchases& purchase) {
            return resolveContentTitle(purchase, movies, series, collections);
        },
        [this] { comingSoon(QStringLiteral("Purchase History")); }, page);
    body->addWidget(purchases_);
    // Built once and left out of refresh(), because nothing in these rows depends on a provider.
    support_ = new ProfileSectionWidget(QStringLiteral("Support"), supportItems(), page);
    body->addWidget(support_);

    logout_ = new kv::Button(QStringLiteral("Logout"), kv::ButtonVariant::outlined, page);
    logout_->setObjectName(QStringLiteral("profileLogout"));
    logout_->setMinimumHeight(48);
    // Icon, text and border use a fixed accent instead of a theme role, so this button needs no
    // repaint hook; arg() fills both %1 places with the one colour.
    logout_->setIcon(kv::makeIcon(QStringLiteral("logout"), profile::kAccent, 20));
    logout_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; }")
                               .arg(kv::cssColor(profile::kAccent)));
    connect(logout_, &QPushButton::clicked, this, [this] { handleLogout(); });
    body->addWidget(logout_);
    body->addStretch(1);
    scroll->setWidget(page);
    column->addWidget(scroll, 1);

    const auto rebuild = [this] { refresh(); };
    app_.listen<UserProvider>(this, rebuild);
    app_.listen<AppPreferencesProvider>(this, rebuild);
    app_.listen<AppThemeProvider>(this, rebuild);
    // Not asked for by the page's design, but a purchase completed elsewhere should show.
    app_.listen<UserPurchasesProvider>(this, rebuild);
    // Needed for the first display: the header and the purchase list were created empty and would
    // otherwise wait for some provider to notify.
    refresh();
}

// The route is looked up on showing, because the page need not sit in one yet while it is being
// constructed. If none is found, the next show tries again. Once connected, followsRoute_ stops
// further connections; without it, each show would add another and becameTop would run refresh()
// several times.
void ProfileScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (followsRoute_) return;
    if (kv::Route* route = kv::Route::of(this)) {
        followsRoute_ = true;
        connect(route, &kv::Route::becameTop, this, [this] { refresh(); });
    }
}

// Pushes the whole state every time instead of working out which provider changed, so it can be
// called at any moment after the constructor has created the widgets.
void ProfileScreen::refresh() {
    const std::optional<Users> user = app_.holder<UserProvider>().currentUser();
    ProfileHeaderWidget::Values values;
    values.name = user ? user->displayName : QString::fromLatin1(kGuestName);
    values.email = user ? user->email : QString::fromLatin1(kGuestEmail);
    // Without a user the defaults of Values stand: viewer role, no avatar, not premium, no expiry
    // date.
    if (user) {
        values.role = user->role;
        values.profileUrl = user->profileUrl;
        values.isPremium = user->isPremium;
        values.premiumExpiry = user->premiumExpiry;
    }
    header_->setValues(std::move(values));
    themes_->setCurrentThemeMode(app_.holder<AppThemeProvider>().themeMode());
    account_->setItems(accountItems());
    preferences_->setItems(preferenceItems());
    purchases_->setPurchases(app_.holder<UserPurchasesProvider>().completedPurchases());
}

QList<ProfileListItem> ProfileScreen::accountItems() const {
    // The cast lets this const method ask the context for a holder; the user is copied and nothing
    // is changed.
    const std::optional<Users> user =
        const_cast<ScreenContext&>(app_).holder<UserProvider>().currentUser();
    // Stays empty for a guest, and the row then hides its subtitle instead of showing a blank
    // line.
    std::optional<QString> phone;
    if (user) phone = user->phone;
    // The handlers keep a bare pointer to the page. The rows holding them sit in sections below
    // the page, which Qt deletes together with it.
    auto* self = const_cast<ProfileScreen*>(this);
    return {
        {QStringLiteral("person_outline"), QStringLiteral("Edit Profile"),
         QStringLiteral("Update your personal information"), ProfileListItemType::navigation,
         [self] { self->comingSoon(QStringLiteral("Edit Profile")); }},
        {QStringLiteral("lock_outline"), QStringLiteral("Change Password"),
         QStringLiteral("Update your account password"), ProfileListItemType::navigation,
         [self] { self->comingSoon(QStringLiteral("Change Password")); }},
        {QStringLiteral("phone"), QStringLiteral("Phone Number"), phone,
         ProfileListItemType::navigation,
         [self] { self->comingSoon(QStringLiteral("Phone Settings")); }},
    };
}

QList<ProfileListItem> ProfileScreen::preferenceItems() const {
    // A copy taken at this moment. The rows show these values until refresh() builds the list
    // again, which a notification from the preferences provider triggers.
    const AppSettings settings =
        const_cast<ScreenContext&>(app_).holder<AppPreferencesProvider>().settings();
    auto* self = const_cast<ProfileScreen*>(this);
    // Each switch hands its new value to the holder that is offered when it is switched.
    const auto toggle = [self](QCoro::Task<> (AppPreferencesProvider::*setter)(bool),
                               const char* what) {
        // Turning on auto-play, for instance, calls toggleAutoPlayNextEpisode(true) on the holder
        // and hands the resulting task to togglePreference() with the label "auto-play". `what` is
        // captured as a pointer, so callers must pass a string literal or something else that
        // lives as long as the row.
        return [self, setter, what](bool value) {
            AppPreferencesProvider& holder = self->app_.holder<AppPreferencesProvider>();
            self->togglePreference((holder.*setter)(value), QString::fromLatin1(what));
        };
    };
    // Copied into the handlers as the choice the dialog starts from; each rebuild of the list
    // renews them.
    const QualitySetting download = settings.downloadQuality;
    const QualitySetting stream = settings.streamingQuality;
    return {
        {QStringLiteral("play_arrow"),
         QStringLiteral("Auto-play Next Episode"),
         QStringLiteral("Automatically play next episode"),
         ProfileListItemType::toggle,
         {},
         settings.isAutoPlayNextEpisode,
         toggle(&AppPreferencesProvider::toggleAutoPlayNextEpisode, "auto-play")},
        {QStringLiteral("data_saver_on"),
         QStringLiteral("Data Saving Mode"),
         QStringLiteral("Reduce data usage while streaming"),
         ProfileListItemType::toggle,
         {},
         settings.isDataSavingMode,
         toggle(&AppPreferencesProvider::toggleDataSavingMode, "data saving")},
        {QStringLiteral("high_quality"), QStringLiteral("Download Quality"),
         QStringLiteral("Default download quality"), ProfileListItemType::navigation,
         [self, download] {
             kv::detach(QStringLiteral("download quality"),
                        self->showDownloadQualityDialog(download));
         }},
        {QStringLiteral("video_settings"), QStringLiteral("Streaming Quality"),
         QStringLiteral("Default streaming quality"), ProfileListItemType::navigation,
         [self, stream] {
             kv::detach(QStringLiteral("stream quality"), self->showStreamingQualityDialog(stream));
         }},
        {QStringLiteral("notifications"),
         QStringLiteral("Notifications"),
         QStringLiteral("Manage push notifications"),
         ProfileListItemType::toggle,
         {},
         settings.isNotificationsEnabled,
         toggle(&AppPreferencesProvider::toggleNotificationsEnabled, "notifications")},
        {QStringLiteral("child_care"),
         QStringLiteral("Parental Controls"),
         QStringLiteral("Enable content filtering"),
         ProfileListItemType::toggle,
         {},
         settings.isParentalControlEnabled,
         toggle(&AppPreferencesProvider::toggleParentalControlEnabled, "parental control")},
    };
}

QList<ProfileListItem> ProfileScreen::supportItems() const {
    auto* self = const_cast<ProfileScreen*>(this);
    return {
        {QStringLiteral("help_outline"), QStringLiteral("Help Center"),
         QStringLiteral("Get help and support"), ProfileListItemType::navigation,
         [self] { self->comingSoon(QStringLiteral("Help Center")); }},
        {QStringLiteral("contact_support"), QStringLiteral("Contact Us"),
         QStringLiteral("Reach out to our support team"), ProfileListItemType::navigation,
         [self] { self->comingSoon(QStringLiteral("Contact Us")); }},
        {QStringLiteral("description"), QStringLiteral("Terms of Service"),
         QStringLiteral("Read our terms and conditions"), ProfileListItemType::navigation,
         [self] { self->comingSoon(QStringLiteral("Terms of Service")); }},
    };
}

// Placeholder for the rows without a page of their own: "Help Center" gives "Help Center feature
// coming soon", in the error colours.
void ProfileScreen::comingSoon(const QString& what) {
    showErrorSnackBar(what + QStringLiteral(" feature coming soon"));
}

void ProfileScreen::togglePreference(QCoro::Task<> change, const QString& what) {
    // The holder shows the new value at once; a failed write only costs the stored copy.
    kv::detach(QStringLiteral("preference ") + what, std::move(change));
}

void ProfileScreen::showErrorSnackBar(const QString& message) {
    kv::Messenger* messenger = kv::Messenger::of(this);
    // With no messenger around the page the message is dropped silently, so callers must not rely
    // on it being seen.
    if (!messenger) return;
    kv::SnackBar bar;
    bar.message = message;
    bar.behavior = kv::SnackBarBehavior::floating;
    bar.backgroundColor = kv::currentTheme().color(kv::ColorRole::error);
    bar.foregroundColor = kv::currentTheme().color(kv::ColorRole::onError);
    messenger->showSnackBar(bar, this);
}

void ProfileScreen::showSuccessSnackBar() {
    kv::Messenger* messenger = kv::Messenger::of(this);
    if (!messenger) return;
    kv::SnackBar bar;
    bar.message = QStringLiteral("Theme updated");
    bar.behavior = kv::SnackBarBehavior::floating;
    // Fixed green and white, unlike the error bar, which takes its colours from the theme.
    bar.backgroundColor = profile::kGreen;
    bar.foregroundColor = QColor(Qt::white);
    messenger->showSnackBar(bar, this);
}

QCoro::Task<> ProfileScreen::handleThemeChange(kv::ThemeMode mode) {
    // Applying the mode notifies listeners within the call below, and they could take the page
    // away, hence the check before the snack bar.
    QPointer<ProfileScreen> self(this);
    // The holder applies the mode and notifies before its first wait; the store follows.
    auto setTask = app_.holder<AppThemeProvider>().setThemeMode(mode);
    if (self) showSuccessSnackBar();
    // Awaited last, so the message appears as soon as the mode is applied and does not wait for
    // the storing. The page is not touched after this point.
    co_await std::move(setTask);
}

QCoro::Task<> ProfileScreen::showDownloadQualityDialog(QualitySetting current) {
    // The dialog can stay open for any length of time, and the page may be destroyed meanwhile;
    // app_ is a member and must not be read before `self` has been checked.
    QPointer<ProfileScreen> self(this);
    auto askTask = QualityDialog::ask(this, QStringLiteral("Download Quality"),
                                      QualityDialog::downloadValues(), current);
    const std::optional<QualitySetting> chosen = co_await std::move(askTask);
    // No value means that nothing was chosen, and the stored quality stays as it was.
    if (!self || !chosen) co_return;
    auto storeTask = app_.holder<AppPreferencesProvider>().setDownloadQuality(*chosen);
    co_await std::move(storeTask);
}

// The same steps as for downloads, with the streaming values and setter; a change to the flow of
// one usually belongs in the other too.
QCoro::Task<> ProfileScreen::showStreamingQualityDialog(QualitySetting current) {
    QPointer<ProfileScreen> self(this);
    auto askTask = QualityDialog::ask(this, QStringLiteral("Stream Quality"),
                                      QualityDialog::streamValues(), current);
    const std::optional<QualitySetting> chosen = co_await std::move(askTask);
    if (!self || !chosen) co_return;
    auto storeTask = app_.holder<AppPreferencesProvider>().setStreamQuality(*chosen);
    co_await std::move(storeTask);
}

void ProfileScreen::handleAvatarTap() {
    const std::optional<Users> user = app_.holder<UserProvider>().currentUser();
    if (!user) {
        // Without an account there is nobody to store an avatar for.
        showErrorSnackBar(QStringLiteral("Sign in to choose an avatar"));
        return;
    }
    QPointer<ProfileScreen> self(this);
    // Not a coroutine lambda: its captures would die with the chooser while it waits.
    AvatarSelectionWidget::open(this, user->profileUrl.value_or(QString()),
                                [self](QString fileName) -> QCoro::Task<> {
                                    // The chooser expects a task in every case, so a page that has
                                    // gone answers with one that finishes at once. This inner
                                    // lambda may be a coroutine because it captures nothing.
                                    if (!self) return []() -> QCoro::Task<> { co_return; }();
                                    return self->saveNewAvatar(std::move(fileName));
                                });
}

// The name is taken by value, so the coroutine frame owns it throughout the wait. Of the three
// arguments only the last carries a value. The header is not touched here; it follows through the
// UserProvider listener.
QCoro::Task<> ProfileScreen::saveNewAvatar(QString fileName) {
    auto updateTask = app_.holder<UserProvider>().updateUser(std::nullopt, std::nullopt, fileName);
    co_await std::move(updateTask);
}

void ProfileScreen::showSettingsMenu() {
    QPointer<ProfileScreen> self(this);
    // The callback runs when the entry is picked, possibly after the page has gone, so it goes
    // through the QPointer.
    ProfileDialogs::showSettingsMenu(this, [self] {
        if (self) self->showDeleteAccountDialog();
    });
}

void ProfileScreen::showDeleteAccountDialog() {
    QPointer<ProfileScreen> self(this);
    // Confirming deletes nothing: it only shows the message that deletion is unavailable.
    ProfileDialogs::showDeleteAccount(this, [self] {
        if (self)
            self->showErrorSnackBar(
                QStringLiteral("Account deletion is not available at this time"));
    });
}

void ProfileScreen::handleLogout() {
    QPointer<ProfileScreen> self(this);
    // The dialog is passed on because performLogout() may have to remove it by itself if the page
    // disappears first.
    ProfileDialogs::showLogout(this, [self](QWidget* dialog) {
        if (self)
            kv::detach(QStringLiteral("logout"), self->performLogout(QPointer<QWidget>(dialog)));
    });
}

// Runs in a fixed order: send pending saves, clear the user's holders, empty the library cache,
// start a library sync, sign out, then go to the login screen. A step that fails is logged and the
// next one still runs. From the first wait until the check of `self` and `mounted`, only locals
// may be used, since `this` may already be destroyed.
QCoro::Task<> ProfileScreen::performLogout(QPointer<QWidget> dialog) {
    QPointer<ProfileScreen> self(this);
    kv::Mounted mounted(this);
    // Everything the steps after the wait use is taken now: the page may be gone by then,
    // and the sign-out must happen whatever became of it.
    QPointer<AppMetadataProvider> metadata(&app_.holder<AppMetadataProvider>());
    QPointer<SyncManager> sync(&app_.sync());
    // The authentication client belongs to the process (the plugin registry or the test
    // holds it), not to the page.
    kv::firebase::Authentication* auth = app_.authentication();
    QPointer<UserProvider> user(&app_.holder<UserProvider>());
    QPointer<UserPurchasesProvider> purchases(&app_.holder<UserPurchasesProvider>());
    QPointer<UserMediaMetadataProvider> viewing(&app_.holder<UserMediaMetadataProvider>());

    // A change made just before (a purchase, the last position) is written under this
    // user's id while the sign-in lasts, before the holders forget it.
    auto flushTask = app_.scope().flushUserSaves();
    // A false result is only logged: unsent changes do not stop the logout.
    if (!co_await std::move(flushTask))
        kv::log(QStringLiteral("⚠️ Logout: some changes were not sent in time"));
    // Each holder is checked again because it may have been destroyed during the flush. The three
    // clearing tasks are detached, so the steps below do not wait for them to finish.
    if (user) kv::detach(QStringLiteral("logout: user"), user->clearUser());
    if (purchases) kv::detach(QStringLiteral("logout: purchases"), purchases->clearAll());
    if (viewing) kv::detach(QStringLiteral("logout: viewing metadata"), viewing->clearAll());
    try {
        if (sync) {
            auto clearTask = sync->clearAllLibraryCache();
            co_await std::move(clearTask);
        }
    } catch (...) {
        // A cache that cannot be emptied must not keep the account signed in.
        kv::log(QStringLiteral("❌ Logout: clearing the library cache failed: ") +
                kv::describeException(std::current_exception()));
    }
    // Both pointers are tested again after the wait above. The sync starts only once the clearing
    // has finished or failed, and it is not awaited, so signing out does not depend on how long it
    // takes.
    if (sync && metadata)
        kv::detach(QStringLiteral("logout: library sync"), sync->performLibrarySync(*metadata));
    if (auth) {
        try {
            // Completes before its first wait: the login screen built below sees nobody.
            auto signOutTask = auth->signOut();
            co_await std::move(signOutTask);
        } catch (...) {
            kv::log(QStringLiteral("❌ Logout: sign-out failed: ") +
                    kv::describeException(std::current_exception()));
        }
    } else {
        kv::log(QStringLiteral("⚠️ Logout: no authentication client to sign out of"));
    }
    // Either test alone is not enough to go on: the page must still exist and still be mounted
    // before it may be used to find a navigator.
    if (!self || !mounted) {
        // The shell went to its own login screen: the confirmation has nothing left to do.
        if (dialog) {
            if (kv::Route* route = kv::Route::of(dialog))
                if (kv::Navigator* navigator = route->navigator()) navigator->removeRoute(route);
        }
        co_return;
    }
    // The root navigator is used so that the login screen replaces everything, not just the pages
    // of a nested navigator.
    kv::Navigator* navigator = kv::Navigator::rootOf(this);
    if (!navigator) co_return;
    // noRoute() accepts none of the earlier routes as a stopping point, so all of them are
    // removed, the confirmation dialog's included if it is on this navigator, and Back cannot lead
    // to the signed-out user's pages.
    kv::detach(QStringLiteral("login route"),
               navigator->pushNamedAndRemoveUntil(QStringLiteral("/login-screen"),
                                                  kv::Navigator::noRoute()));
}
