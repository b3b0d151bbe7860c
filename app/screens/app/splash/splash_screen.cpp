/*
 * Runs the start-up sequence behind an animated page and then replaces that page with onboarding,
 * the role gate or the login screen. The constructor builds the widgets, starts the logo animation
 * and schedules _initializeApp, which awaits its steps in a fixed order because later ones read
 * what earlier ones set, such as online_ and the user record. Steps change online_, loading_,
 * error_, status_ and versionText_, and refreshSections turns these into what is visible. The page
 * can be destroyed while a coroutine is suspended, so code that touches members after such a wait
 * first tests a QPointer or the mounted state.
 */
#include "app/screens/app/splash/splash_screen.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "app/core/ui_stall_probe.h"
#include "app/models/enum_parser.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/app/splash/fade_page_route.h"
#include "app/screens/app/splash/splash_logo.h"
#include "app/utils/auth/auth_preferences.h"
#include "platform/async/async.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences_store.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/post_frame.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// Colours of the retry icon as 0xAARRGGBB, both opaque: amber, (255, 193, 7), while online and
// orange while offline.
constexpr QRgb kAmber = 0xFFFFC107;
constexpr QRgb kOrange = 0xFFFF9800;

QString describe(std::exception_ptr error) {
    return kv::describeException(error);
}

QString flagText(bool flag) {
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// One holder's reload from its box, with its own failure line.
template <typename Provider>
QCoro::Task<> loadLogged(QPointer<Provider> provider, QString failurePrefix) {
    // The exception ends here, so one catalogue that fails to load neither stops the other two nor
    // reaches the caller.
    try {
        if (provider) {
            auto loading = provider->loadFromCache();
            co_await std::move(loading);
        }
    } catch (...) {
        kv::log(failurePrefix + describe(std::current_exception()));
    }
}

// The three catalogue holders' reloads, started together and awaited together.
QCoro::Task<> loadCatalogue(ScreenContext& app, const char* movies, const char* series,
                            const char* collections) {
    // A QCoro task starts running when it is called, so all three loads are under way before the
    // first co_await. The waits overlap: loads that wait 30, 80 and 50 ms take about 80 ms
    // together. The context and the char pointers are used only before the first suspension, so
    // neither has to outlive it.
    auto m = loadLogged(QPointer<MoviesProvider>(&app.holder<MoviesProvider>()),
                        QString::fromUtf8(movies));
    auto s = loadLogged(QPointer<SeriesProvider>(&app.holder<SeriesProvider>()),
                        QString::fromUtf8(series));
    auto c = loadLogged(QPointer<CollectionsProvider>(&app.holder<CollectionsProvider>()),
                        QString::fromUtf8(collections));
    co_await std::move(m);
    co_await std::move(s);
    co_await std::move(c);
}

// Goes through the same loadFromCache calls as _loadCachedData, with its own failure prefixes. It
// takes the context and not the page, so it can run on after the page is gone. The closing log
// line means that the three loads have ended; a load that failed has already logged its own line.
QCoro::Task<> refreshCatalogue(ScreenContext& holders) {
    try {
        auto loading =
            loadCatalogue(holders, "⚠️ Movies refresh failed: ",
                          "⚠️ Series refresh failed: ", "⚠️ Collections refresh failed: ");
        co_await std::move(loading);
        kv::log(QStringLiteral("✅ Background data refresh complete"));
    } catch (...) {
        kv::log(QStringLiteral("⚠️ Background refresh error: ") +
                describe(std::current_exception()));
    }
}

}  // namespace

// Builds the whole widget tree first, because refreshSections touches nearly every widget and
// _setupAnimations drives logo_. Widgets are created with this page or one of its sections as
// parent, so Qt deletes them with it. app_ must be initialized before _boxService, which is taken
// from it.
SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent), app_(ScreenContext::current()), _boxService(app_.boxes()) {
    setObjectName(QStringLiteral("splashScreen"));
    // The gradient covers every pixel, so the page beneath need not be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    // Spare height is split 2 to 1 between this stretch and the one below the retry section: of
    // 300 spare pixels, 200 go above the logo and 100 between the sections and the version line.
    column->addStretch(2);
    logo_ = new SplashLogo(this);
    column->addWidget(logo_, 0, Qt::AlignHCenter);

    // This section and the retry section share one place in the column. refreshSections shows at
    // most one of them, and a hidden widget takes no room in the layout.
    loadingSection_ = new QWidget(this);
    auto* loading = new QVBoxLayout(loadingSection_);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(12);
    ring_ = new kv::ProgressRing(
        kv::ProgressRingStyle{.color = kv::ColorRef::fixed(Qt::white),
                              .track = kv::ColorRef::fixed(QColor(255, 255, 255, 60))},
        loadingSection_);
    loading->addWidget(ring_, 0, Qt::AlignHCenter);
    loadingStatus_ = new QLabel(status_, loadingSection_);
    loadingStatus_->setObjectName(QStringLiteral("splashStatus"));
    loadingStatus_->setAlignment(Qt::AlignCenter);
    loadingStatus_->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.8);"));
    loading->addWidget(loadingStatus_);
    column->addWidget(loadingSection_);

    retrySection_ = new QWidget(this);
    auto* retry = new QVBoxLayout(retrySection_);
    retry->setContentsMargins(0, 0, 0, 0);
    retry->setSpacing(12);
    retryIcon_ = new kv::IconView(QStringLiteral("error_outline"),
                                  kv::ColorRef::fixed(QColor::fromRgba(kAmber)), 48, retrySection_);
    retry->addWidget(retryIcon_, 0, Qt::AlignHCenter);
    retryStatus_ = new QLabel(retrySection_);
    retryStatus_->setObjectName(QStringLiteral("splashRetryStatus"));
    retryStatus_->setAlignment(Qt::AlignCenter);
    retryStatus_->setWordWrap(true);
    retryStatus_->setStyleSheet(QStringLiteral("color:white;"));
    retry->addWidget(retryStatus_);
    retry_ = new QPushButton(QStringLiteral("Retry"), retrySection_);
    retry_->setObjectName(QStringLiteral("splashRetry"));
    kv::setButtonVariant(retry_, kv::ButtonVariant::filled);
    connect(retry_, &QPushButton::clicked, this, &SplashScreen::_retryInitialization);
    retry->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addWidget(retrySection_);
    column->addStretch(1);

    version_ = new QLabel(this);
    version_->setObjectName(QStringLiteral("splashVersion"));
    version_->setAlignment(Qt::AlignCenter);
    version_->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.6);"));
    column->addWidget(version_);

    // The badge stays out of the column layout so that showing it moves nothing else. Its size and
    // position are therefore set by hand in refreshSections and resizeEvent.
    badge_ = new QWidget(this);
    badge_->setObjectName(QStringLiteral("offlineBadge"));
    badge_->setStyleSheet(
        QStringLiteral("#offlineBadge{background:rgba(255,152,0,0.9);border-radius:16px;}"
                       "QLabel{color:white;font-weight:600;}"));
    badge_->setAttribute(Qt::WA_StyledBackground);
    auto* badgeRow = new QHBoxLayout(badge_);
    badgeRow->setContentsMargins(12, 6, 14, 6);
    badgeRow->setSpacing(6);
    badgeRow->addWidget(
        new kv::IconView(QStringLiteral("wifi_off"), kv::ColorRef::fixed(Qt::white), 18, badge_));
    badgeRow->addWidget(new QLabel(QStringLiteral("Offline Mode"), badge_));
    badge_->hide();

    // Puts the widgets in line with the initial member values before anything is shown; without it
    // both sections would start out visible.
    refreshSections();
    _setupAnimations();
    _monitorConnectivity();
    QPointer<SplashScreen> self(this);
    // Initialization waits for the post-frame callback instead of running inside the constructor.
    // The page may be destroyed before the callback comes, hence the QPointer.
    kv::addPostFrameCallback(this, [self] {
        if (self) kv::detach(QStringLiteral("splash initialization"), self->_initializeApp());
    });
}

// Cuts off both sources of callbacks while the members still exist. QObject would drop the
// connectivity connection only in its own destructor, after lastReport_ and the other members are
// gone. Without a monitor the connection is empty and disconnect does nothing.
SplashScreen::~SplashScreen() {
    disconnect(connectivityConnection_);
    controller_.stop();
}

void SplashScreen::_setupAnimations() {
    // Forth and back without end: 0 -> 1 over the span, then 1 -> 0.
    controller_.setDuration(int(2 * kAnimationSpan.count()));
    // The duration covers both directions, so the value is 0.5 at a quarter of it, 1.0 at half and
    // 0.5 again at three quarters. Start and end are equal, which lets the endless loop restart
    // without a jump.
    controller_.setStartValue(0.0);
    controller_.setKeyValueAt(0.5, 1.0);
    controller_.setEndValue(0.0);
    controller_.setLoopCount(-1);
    connect(&controller_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { logo_->setValue(value.toReal()); });
    controller_.start();
}

// Subscribes to later changes only; the state at start comes from _checkConnectivity. With no
// monitor there are no updates, and that check then settles on offline.
void SplashScreen::_monitorConnectivity() {
    kv::ConnectivityMonitor* monitor = app_.connectivity();
    if (!monitor) return;
    connectivityConnection_ = connect(monitor, &kv::ConnectivityMonitor::connectivityChanged, this,
                                      &SplashScreen::onConnectivityChanged);
}

// Follows connectivity while the page is up. It updates the badge, the retry icon and online_, but
// does not restart initialization or change the status text.
void SplashScreen::onConnectivityChanged(const kv::ConnectionKinds& kinds) {
    // Repeats of the same report change nothing; an empty report says nothing.
    if (kinds.isEmpty() || (lastReport_ && *lastReport_ == kinds)) return;
    // Stored even when the online state stays the same. A change from one kind other than none to
    // another is remembered here and then stops at the comparison with online_.
    lastReport_ = kinds;
    // Only the first kind decides. first() needs a non-empty list, which the check above ensures.
    const bool online = kinds.first() != kv::ConnectionKind::none;
    if (online == online_) return;
    // Set before the mounted test, so that steps which read online_ later get the new state even
    // if the page cannot be refreshed now.
    online_ = online;
    if (!kv::Mounted::isMounted(this)) return;
    refreshSections();
    kv::log(online ? QStringLiteral("🌐 Back online") : QStringLiteral("📱 Went offline"));
}

void SplashScreen::setStatus(const QString& status) {
    status_ = status;
    refreshSections();
}

// The one place that maps state to widgets. It can be called repeatedly, and code that changes
// online_, error_, loading_ or versionText_ has to call it, directly or through setStatus, for the
// change to show.
void SplashScreen::refreshSections() {
    badge_->setVisible(!online_);
    // Sized once shown: laying out its text loads a font that an online start never shows.
    if (!online_) {
        badge_->adjustSize();
        // Centred, 16 pixels below the top edge: on a page 400 pixels wide a badge of 140 starts
        // at x = 130. The size has to be adjusted first, since the position depends on it.
        badge_->move((width() - badge_->width()) / 2, 16);
        badge_->raise();
    }
    // error_ takes precedence over loading_, so the two sections are never visible together.
    retrySection_->setVisible(error_);
    loadingSection_->setVisible(!error_ && loading_);
    // Both labels get the text, so it is right whichever section is shown.
    loadingStatus_->setText(status_);
    retryStatus_->setText(status_);
    retryIcon_->setIcon(online_ ? QStringLiteral("error_outline") : QStringLiteral("wifi_off"));
    retryIcon_->setColor(kv::ColorRef::fixed(QColor::fromRgba(online_ ? kAmber : kOrange)));
    logo_->setPulsing(loading_ && !error_);
    version_->setText(QStringLiteral("Version ") + versionText_);
}

void SplashScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // While the badge is hidden its width may not be final yet; refreshSections sizes and places
    // it again when it appears.
    badge_->move((width() - badge_->width()) / 2, 16);
}

void SplashScreen::paintEvent(QPaintEvent* event) {
    // The logo and the ring repaint their parts of the background on every frame of their
    // animations. A gradient fill of them hands its rows to the raster engine's thread pool
    // and waits for it; the gradient runs top to bottom, so each row is one colour and is
    // filled by itself instead.
    const QColor top = QColor::fromRgba(0xFF1B5E20);
    const QColor bottom = QColor::fromRgba(0xFF0B1F0D);
    const auto mix = [](int a, int b, qreal t) { return qRound(a + (b - a) * t); };
    QPainter painter(this);
    // Only the exposed rows are painted, but the colour is derived from the full height, so a
    // partial repaint matches the rows around it.
    const QRect area = event->rect();
    // At least 1, so that a page without height does not lead to a division by zero.
    const qreal span = std::max(1, height());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // The colour is sampled at the middle of the row. On a page 101 pixels high, row 50 gives
        // t = 50.5 / 101 = 0.5 and the colour (19, 63, 23), halfway between (27, 94, 32) and (11,
        // 31, 13).
        const qreal t = std::clamp((y + 0.5) / span, 0.0, 1.0);
        painter.fillRect(
            QRect(area.left(), y, area.width(), 1),
            QColor(mix(top.red(), bottom.red(), t), mix(top.green(), bottom.green(), t),
                   mix(top.blue(), bottom.blue(), t)));
    }
}

// True only if UserProvider holds a record with this uid; no record at all gives false.
// _performAuthCheck uses it to skip the sync and _executeNavigation to choose between the role
// gate and login, so a signed-in user without a matching record is sent to login.
bool SplashScreen::hasCachedRecordFor(const QString& uid) const {
    const std::optional<Users> record = app_.holder<UserProvider>().currentUser();
    // Another account's record must not choose this user's shell.
    return record && record->uid == uid;
}

// The start-up sequence, also run again from the top by Retry. It does not reset error_, which
// _retryInitialization does beforehand. After each awaited step self is tested before the next
// member access, because the page may have gone in the meantime.
QCoro::Task<> SplashScreen::_initializeApp() {
    QPointer<SplashScreen> self(this);
    kv::Mounted mounted(this);
    kv::log(QStringLiteral("🚀 Splash: Starting initialization..."));
    loading_ = true;
    setStatus(QStringLiteral("Initializing..."));
    std::exception_ptr failure;
    try {
        co_await _checkConnectivity();
        if (!self) co_return;
        co_await _loadVersionInfo();
        if (!self) co_return;
        co_await _initializeUserProvider();
        if (!self) co_return;
        co_await _loadCachedData();
        if (!self) co_return;
        // Read after _checkConnectivity and after any change reported since then, so a connection
        // lost during loading also skips the update check.
        if (online_) {
            const bool stop = co_await _checkForUpdates();
            if (!self || stop) co_return;
        } else {
            kv::log(QStringLiteral("⚠️ Skipping update check (offline)"));
        }
        // Started before the authentication check and not awaited, so these tasks cannot hold up
        // navigation.
        _runBackgroundTasks();
        // The check and the minimum display run side by side.
        auto check = _performAuthCheck();
        // The timer starts here, not when the second await is reached. If the check takes longer
        // than the minimum, that await adds no delay. The minimum counts from this point, not from
        // the first frame.
        auto minimum = QCoro::sleepFor(kMinimumDisplay);
        co_await std::move(check);
        co_await std::move(minimum);
        if (!self) co_return;
        if (mounted) kv::detach(QStringLiteral("splash navigation"), _executeNavigation());
    } catch (...) {
        // The connectivity, version, cache, update and authentication steps log their own failures
        // and let the sequence go on. _initializeUserProvider rethrows, so a failed user
        // initialization ends up here and brings up the retry section.
        failure = std::current_exception();
    }
    if (!failure || !self) co_return;
    kv::log(QStringLiteral("❌ Initialization error: ") + describe(failure));
    kv::log(QStringLiteral("Stack trace: (not available)"));
    if (!mounted) co_return;
    // Both flags change before setStatus, whose refresh then swaps the loading section for the
    // retry section and stops the pulse in one go.
    loading_ = false;
    error_ = true;
    setStatus(online_ ? QStringLiteral("Connection error. Please retry.")
                      : QStringLiteral("Offline mode - Tap retry to continue"));
}

// Clears the error state and refreshes before restarting. That hides the button at once, so a
// second click cannot start another run beside this one.
void SplashScreen::_retryInitialization() {
    error_ = false;
    loading_ = true;
    refreshSections();
    kv::detach(QStringLiteral("splash initialization"), _initializeApp());
}

// Asks the monitor for the current state and stores it in online_. A missing monitor, an empty
// report and an exception all count as offline; none of them stops the sequence.
QCoro::Task<> SplashScreen::_checkConnectivity() {
    QPointer<SplashScreen> self(this);
    setStatus(QStringLiteral("Checking connection..."));
    QString failure;
    try {
        kv::ConnectivityMonitor* monitor = app_.connectivity();
        if (!monitor) throw std::runtime_error("no connectivity monitor");
        auto checking = monitor->checkConnectivity();
        const kv::ConnectionKinds kinds = co_await std::move(checking);
        if (!self) co_return;
        // Thrown so that an empty report takes the same offline path below as a failed check, and
        // because first() must not be called on an empty list.
        if (kinds.isEmpty()) throw std::runtime_error("empty connectivity report");
        online_ = kinds.first() != kv::ConnectionKind::none;
        kv::log(online_ ? QStringLiteral("🌐 Online") : QStringLiteral("📱 Offline mode"));
        if (kv::Mounted::isMounted(this))
            setStatus(online_ ? QStringLiteral("Connected") : QStringLiteral("Offline mode"));
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (failure.isEmpty() || !self) co_return;
    kv::log(QStringLiteral("⚠️ Connectivity check failed: ") + failure);
    online_ = false;
    if (kv::Mounted::isMounted(this)) setStatus(QStringLiteral("Offline mode"));
}

// Has no co_await, so it finishes within the call. A version that is empty or cannot be read
// becomes "Unknown" and does not stop the start.
QCoro::Task<> SplashScreen::_loadVersionInfo() {
    try {
        // packageInfo is an optional callable: it is used when set, and otherwise the version
        // comes from the application itself.
        const QString version = app_.updatePlatform().packageInfo
                                    ? app_.updatePlatform().packageInfo().version
                                    : PackageInfo::fromApplication().version;
        if (version.isEmpty()) throw std::runtime_error("the application has no version");
        if (kv::Mounted::isMounted(this)) versionText_ = version;
        kv::log(QStringLiteral("📱 App version: ") + version);
    } catch (...) {
        kv::log(QStringLiteral("⚠️ Could not load version info: ") +
                describe(std::current_exception()));
        if (kv::Mounted::isMounted(this)) versionText_ = QStringLiteral("Unknown");
    }
    // Called directly since only the version label changes; the status text stays as it is.
    refreshSections();
    co_return;
}

// The user record has to be loaded before the authentication check and navigation, which look for
// it in UserProvider. A failure is logged and passed on, which makes _initializeApp show the retry
// section. No member is used after the await, so no QPointer is needed.
QCoro::Task<> SplashScreen::_initializeUserProvider() {
    setStatus(QStringLiteral("Loading user data..."));
    std::exception_ptr failure;
    try {
        auto init = app_.holder<UserProvider>().init();
        co_await std::move(init);
        kv::log(QStringLiteral("✅ UserProvider initialized"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    kv::log(QStringLiteral("❌ UserProvider init failed: ") + describe(failure));
    std::rethrow_exception(failure);
}

// Loads the three catalogues before the update check and navigation. Failures are only logged, so
// the application can start with a catalogue that did not load.
QCoro::Task<> SplashScreen::_loadCachedData() {
    QPointer<SplashScreen> self(this);
    setStatus(QStringLiteral("Loading cached content..."));
    try {
        auto loading = loadCatalogue(
            app_, "⚠️ Movies cache load failed: ", "⚠️ Series cache load failed: ",
            "⚠️ Collections cache load failed: ");
        co_await std::move(loading);
        // Reported before the test of self because the call is static and needs no page.
        UiStallProbe::report(QStringLiteral("from the first frame until the catalogue loaded"));
        if (!self) co_return;
        kv::log(QStringLiteral("✅ Cached data loaded"));
        if (kv::Mounted::isMounted(this)) setStatus(QStringLiteral("Content loaded"));
    } catch (...) {
        kv::log(QStringLiteral("⚠️ Cache load error: ") + describe(std::current_exception()));
    }
}

// The result tells _initializeApp whether to stop: true when an update is under way or the page is
// gone, false in the other cases, including a failed check.
QCoro::Task<bool> SplashScreen::_checkForUpdates() {
    QPointer<SplashScreen> self(this);
    setStatus(QStringLiteral("Checking for updates..."));
    if (!kv::Mounted::isMounted(this)) co_return false;
    QString failure;
    try {
        // A local of the coroutine, so the service lives until the awaited check has finished.
        UpdateService service(app_.updatePlatform());
        // A dismissed dialog answers "declined", so the sequence goes on.
        auto checking = service.checkAndShowUpdate(this);
        const UpdateResult result = co_await std::move(checking);
        if (!self) co_return true;
        const QString name = updateResultName(result);
        kv::log(QStringLiteral("📦 Update check result: ") + name);
        // With an update being downloaded or installed the page has to stay, so the sequence ends
        // without background tasks or navigation.
        if (result == UpdateResult::waitingForDownload || result == UpdateResult::installing) {
            kv::log(QStringLiteral("⏸️ User waiting for update, stopping navigation"));
            loading_ = false;
            setStatus(QStringLiteral("Installing update..."));
            co_return true;
        }
        kv::log(QStringLiteral("✅ Proceeding to app, update result: ") + name);
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (!failure.isEmpty()) kv::log(QStringLiteral("⚠️ Update check failed: ") + failure);
    co_return false;
}

// Starts tasks that nobody waits for; each catches and logs its own exceptions. online_ is read
// once here, so a connection that returns later does not start the refresh.
void SplashScreen::_runBackgroundTasks() {
    if (kv::Mounted::isMounted(this)) setStatus(QStringLiteral("Finalizing..."));
    kv::detach(QStringLiteral("preferences load"), _loadUserPreferences());
    kv::detach(QStringLiteral("configuration fetch"), _fetchEssentialConfiguration());
    kv::detach(QStringLiteral("offline preparation"), _prepareOfflineContent());
    if (online_) kv::detach(QStringLiteral("background refresh"), _refreshDataInBackground());
}

// Prepares the user record but does not navigate. Its result is what it leaves in UserProvider,
// which _executeNavigation reads afterwards. Failures are logged and not passed on, so they never
// lead to the retry section.
QCoro::Task<> SplashScreen::_performAuthCheck() {
    QPointer<SplashScreen> self(this);
    setStatus(QStringLiteral("Checking authentication..."));
    QString failure;
    try {
        kv::firebase::Authentication* auth = app_.authentication();
        // Without an authentication object the user counts as signed out, and the branch below
        // clears the record.
        const std::optional<kv::firebase::AuthUser> firebaseUser =
            auth ? auth->currentUser() : std::nullopt;
        UserProvider* user = &app_.holder<UserProvider>();
        QPointer<UserProvider> holder(user);
        if (!firebaseUser) {
            auto clearing = user->clearUser();
            co_await std::move(clearing);
            kv::log(QStringLiteral("👤 No Firebase user"));
            co_return;
        }
        // A matching record is enough to go on, so the usual start of a signed-in user does not
        // wait for the server.
        if (hasCachedRecordFor(firebaseUser->uid)) {
            kv::log(QStringLiteral("⚡ Auth: Found cached user, skipping sync"));
            co_return;
        }
        if (online_) {
            QString syncFailure;
            try {
                // A late sync is not cancelled; it may still store the record afterwards.
                auto syncing = kv::withTimeout(user->syncUser(firebaseUser->uid), kAuthSyncLimit);
                const auto synced = co_await std::move(syncing);
                // An empty result means that the limit ran out. Throwing sends it to the same log
                // line as a sync that failed. The message gives whole seconds: a count of 2500
                // reads as 2.
                if (!synced) {
                    throw std::runtime_error(
                        QStringLiteral("TimeoutException after %1 s: the user sync did not finish")
                            .arg(kAuthSyncLimit.count() / 1000)
                            .toStdString());
                }
                kv::log(QStringLiteral("✅ User synced from server"));
            } catch (...) {
                // Not fatal: navigation goes on and finds no matching record, which leads to login
                // unless the late sync has stored one by then.
                syncFailure = describe(std::current_exception());
            }
            if (!syncFailure.isEmpty())
                kv::log(QStringLiteral("⚠️ Auth sync failed (likely offline): ") + syncFailure);
        } else {
            kv::log(QStringLiteral("📱 Offline: Using cached authentication"));
        }
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (!failure.isEmpty()) kv::log(QStringLiteral("❌ Auth check error: ") + failure);
}

// Winds the logo back to 0 before the page is replaced. The controller has to stop first, or both
// animations would set the logo's value.
QCoro::Task<> SplashScreen::runAnimationBack() {
    const qreal from = controller_.currentValue().toReal();
    controller_.stop();
    // Time in proportion to the distance left, which keeps the controller's speed: with a span of
    // 1000 ms and a value of 0.4 the way back takes 400 ms.
    const auto duration = std::chrono::milliseconds(qRound(kAnimationSpan.count() * from));
    // At the start already: a zero-length animation would finish before anyone waits.
    if (duration.count() <= 0) co_return;
    QVariantAnimation back;
    back.setStartValue(from);
    back.setEndValue(0.0);
    back.setDuration(int(duration.count()));
    // With this as context the connection goes away if the page is destroyed. The animation itself
    // lives in the coroutine frame and still finishes, so the caller resumes and can test self.
    connect(&back, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { logo_->setValue(value.toReal()); });
    back.start();
    co_await qCoro(&back, &QVariantAnimation::finished);
}

// Chooses the next page from the onboarding flag and the user record, plays the logo back and then
// replaces the splash page. The choice is settled before the animation, so a change during it has
// no effect.
QCoro::Task<> SplashScreen::_executeNavigation() {
    QPointer<SplashScreen> self(this);
    kv::Mounted mounted(this);
    QString failure;
    try {
        auto reading = AuthPreferences::hasSeenOnboarding(&app_.prefs());
        const bool seen = co_await std::move(reading);
        if (!self || !mounted) co_return;
        kv::firebase::Authentication* auth = app_.authentication();
        const std::optional<kv::firebase::AuthUser> firebaseUser =
            auth ? auth->currentUser() : std::nullopt;
        const bool authenticated = firebaseUser && hasCachedRecordFor(firebaseUser->uid);
        co_await runAnimationBack();
        if (!self || !mounted) co_return;
        kv::Navigator* navigator = kv::Navigator::of(this);
        if (!navigator) throw std::runtime_error("the splash screen has no navigator");
        // Onboarding comes first: a signed-in user who has not seen it still goes there and not to
        // the role gate.
        if (!seen) {
            kv::log(QStringLiteral("📚 Navigating to onboarding"));
            kv::detach(
                QStringLiteral("onboarding route"),
                navigator->pushReplacementNamed(QStringLiteral("/onboarding-welcome-screen")));
        } else if (authenticated) {
            kv::log(QStringLiteral("✅ Navigating to AppGate (authenticated)"));
            // The builder captures the context and not the page, because the splash page may
            // already be gone when it is called. The context therefore has to outlive the route.
            ScreenContext* app = &app_;
            kv::ScreenBuilder gate = [app](const kv::RouteSettings&) { return app->makeAppGate(); };
            kv::detach(QStringLiteral("role gate route"),
                       navigator->pushAndRemoveUntil(
                           std::make_unique<FadePageRoute>(gate, std::chrono::milliseconds(500)),
                           kv::Navigator::noRoute()));
        } else {
            kv::log(QStringLiteral("👤 Navigating to login"));
            kv::detach(QStringLiteral("login route"),
                       navigator->pushReplacementNamed(QStringLiteral("/login-screen")));
        }
    } catch (...) {
        failure = describe(std::current_exception());
    }
    // If navigation failed and the page is still mounted, login is the fallback, so that the user
    // does not stay on the splash page.
    if (failure.isEmpty() || !self) co_return;
    kv::log(QStringLiteral("❌ Navigation error: ") + failure);
    if (!mounted) co_return;
    if (kv::Navigator* navigator = kv::Navigator::of(this))
        kv::detach(QStringLiteral("login route"),
                   navigator->pushReplacementNamed(QStringLiteral("/login-screen")));
}

// Reads two preferences for the log line only; nothing is applied here. A missing onboarding flag
// counts as false and a missing theme is logged as "null".
QCoro::Task<> SplashScreen::_loadUserPreferences() {
    try {
        kv::PreferencesStore* prefs = &app_.prefs();
        const bool seen =
            prefs->getBool(QString::fromLatin1(AuthPreferences::kHasSeenOnboardingKey))
                .value_or(false);
        const std::optional<QString> theme = prefs->getString(QStringLiteral("theme_mode"));
        // Both values go into one arg call, which replaces the markers in a single pass, so a "%1"
        // inside a stored value would not be replaced again.
        kv::log(QStringLiteral("✅ Prefs: onboarding=%1, darkTheme=%2")
                    .arg(flagText(seen), theme.value_or(QStringLiteral("null"))));
    } catch (...) {
        kv::log(QStringLiteral("⚠️ Prefs load failed: ") + describe(std::current_exception()));
    }
    co_return;
}

// Activates App Check, waits half a second and stores a map with the built-in kApiUrl under
// "essentialConfig". If activation throws, nothing is stored; offline, the stored entry is left as
// it is.
QCoro::Task<> SplashScreen::_fetchEssentialConfiguration() {
    QPointer<SplashScreen> self(this);
    try {
        if (!online_) {
            kv::log(QStringLiteral("📱 Offline: Using cached config"));
            co_return;
        }
        auto activation = app_.activateAppCheck();
        co_await std::move(activation);
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        // _boxService is a member, so the page must still exist after the two waits.
        if (!self) co_return;
        const QString apiUrl = QString::fromLatin1(kApiUrl);
        QVariantMap config;
        config.insert(QStringLiteral("apiUrl"), apiUrl);
        auto storing =
            _boxService.put<QVariant>(QString::fromLatin1(BoxService::kConfigBox),
                                      QStringLiteral("essentialConfig"), QVariant(config));
        co_await std::move(storing);
        kv::log(QStringLiteral("✅ Config fetched: {apiUrl: %1}").arg(apiUrl));
    } catch (...) {
        kv::log(QStringLiteral("⚠️ Config fetch failed: ") +
                describe(std::current_exception()));
    }
}

// Reads the onboarding flag and logs it. app_ is used only before the await, so this needs no
// guard against a destroyed page.
QCoro::Task<> SplashScreen::_prepareOfflineContent() {
    try {
        kv::log(QStringLiteral("🚀 Preparing offline content..."));
        auto reading = AuthPreferences::hasSeenOnboarding(&app_.prefs());
        const bool seen = co_await std::move(reading);
        kv::log(QStringLiteral("✅ Offline prep complete: onboarding=") + flagText(seen));
    } catch (...) {
        kv::log(QStringLiteral("⚠️ Offline prep failed: ") +
                describe(std::current_exception()));
    }
}

QCoro::Task<> SplashScreen::_refreshDataInBackground() {
    try {
        kv::log(QStringLiteral("🔄 Refreshing data in background..."));
        const std::optional<Users> cached = app_.holder<UserProvider>().currentUser();
        kv::log(QStringLiteral("loading context for ") +
                (cached ? enumText(cached->role) : QStringLiteral("null")));
        // Without a user record there is no refresh. This runs before _performAuthCheck has
        // started, so a record that its sync brings in does not count here.
        if (!cached) co_return;
        QPointer<SplashScreen> self(this);
        ScreenContext* app = &app_;
        // Puts the reload off to a later turn of the event loop, so it does not run inside
        // _runBackgroundTasks. The timer is dropped if the page is destroyed first; once started,
        // the reload depends on the context alone.
        QTimer::singleShot(0, this, [self, app] {
            if (!self || !kv::Mounted::isMounted(self)) return;
            kv::detach(QStringLiteral("background refresh"), refreshCatalogue(*app));
        });
    } catch (...) {
        kv::log(QStringLiteral("⚠️ Background refresh error: ") +
                describe(std::current_exception()));
    }
    co_return;
}
