#include "app/core/korvane_app.h"

#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>
#include <chrono>

#include "app/constants/app_theme.h"
#include "app/core/app_scope.h"
#include "app/core/ui_stall_probe.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/ui/app_theme_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/routes/app_routes.h"
#include "app/services/sync_manager.h"
#include "app/widgets/auth/auth_snack_bars.h"
#include "platform/async/async.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/log/log.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/post_frame.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/theme/theme_manager.h"

KorvaneApp::KorvaneApp(std::unique_ptr<AppScope> scope, InitSync initSync, QWidget* parent)
    : QWidget(parent), scope_(std::move(scope)), navigator_(new kv::Navigator(this)) {
    setObjectName(QStringLiteral("KorvaneApp"));
    setWindowTitle(QString::fromLatin1(kTitle));
    // One supported locale, so the kit's own texts are American English.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(english);
    setLocale(english);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator_);
    messenger_ = std::make_unique<kv::Messenger>(this);

    AppTheme::install();
    kv::ThemeManager::instance().setTransitionDuration(std::chrono::milliseconds(200));
    applyTheme();
    kv::ThemeManager::instance().applyNow();
    AppTheme::applyControlStyleSheet(this);
    scope_->listen<AppThemeProvider>(this, [this] { applyTheme(); });

    navigator_->setRouteTable(AppRoutes::routes());
    navigator_->setRouteGenerator(AppRoutes::onGenerateRoute);
    navigator_->setInitialRoute(QString::fromLatin1(kInitialRoute));

    if (auto auth = kv::PluginRegistry::instance().find<kv::firebase::Authentication>())
        sessionWatch_ = auth->sessionExpirations(this, [this] { onSessionExpired(); });

    if (!initSync) initSync = &KorvaneApp::_initSync;
    kv::addPostFrameCallback(this, [this, initSync = std::move(initSync)] {
        UiStallProbe::start();  // the splash reports once the catalogue has loaded
        initSync(*scope_);
    });
}

KorvaneApp::~KorvaneApp() {
    sessionWatch_.cancel();
    // Views go first: they use the holders of the scope. The overlay stack is a child of
    // this window too.
    messenger_.reset();
    delete navigator_;
    // Whatever is left (the overlay stack); a deletion may take others with it.
    QList<QPointer<QWidget>> children;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        children.append(child);
    for (const QPointer<QWidget>& child : children) delete child.data();
    // What the user did last, the player's closing save among it, goes to the server before
    // the process ends (a closed window, SIGTERM, SIGINT), but never holds the end up long.
    if (!QCoro::waitFor(scope_->flushUserSaves()))
        kv::log(
            QStringLiteral("⚠️ Exit: some changes were not sent in time; they go at the "
                           "next start"));
}

bool KorvaneApp::startingUp() const {
    const QList<kv::Route*> routes = navigator_->routes();
    return !routes.isEmpty() && routes.first()->settings().name == QLatin1String(kInitialRoute);
}

void KorvaneApp::onSessionExpired() {
    kv::log(QStringLiteral("🔒 Session expired: showing the login screen"));
    messenger_->clearSnackBars();
    disconnect(sessionMessageWait_);
    if (startingUp()) {
        // The splash screen decides itself where start-up goes (it may hold it for an
        // update), and with nobody signed in that is the login screen. A bar shown now would
        // go with the splash: the message waits for the page it goes to.
        sessionMessageWait_ = connect(navigator_, &kv::Navigator::routesChanged, this, [this] {
            if (navigator_->routes().isEmpty() || startingUp()) return;
            disconnect(sessionMessageWait_);
            showSessionExpired();
        });
        return;
    }
    // The screens open until now belonged to the signed-out user.
    kv::detach(QStringLiteral("login route after an expired session"),
               navigator_->pushNamedAndRemoveUntil(QString::fromLatin1(kLoginRoute),
                                                   kv::Navigator::noRoute()));
    showSessionExpired();
}

void KorvaneApp::showSessionExpired() {
    // Without a context the bar is the top page's: the login screen, or where start-up went.
    kv::SnackBar bar = AuthSnackBars::error(QString::fromLatin1(kSessionExpiredMessage));
    bar.icon = QStringLiteral("lock");
    // Longer than the usual 4 s: it explains a screen the user did not ask for.
    bar.duration = std::chrono::seconds(8);
    messenger_->showSnackBar(bar);
}

void KorvaneApp::applyTheme() {
    // The manager cross-fades the whole window over the change.
    kv::ThemeManager::instance().setMode(scope_->get<AppThemeProvider>().themeMode());
}

void KorvaneApp::_initSync(AppScope& scope) {
    UserMediaMetadataProvider& media = scope.get<UserMediaMetadataProvider>();
    UserPurchasesProvider& purchases = scope.get<UserPurchasesProvider>();
    UserProvider& user = scope.get<UserProvider>();
    AppMetadataProvider& metadata = scope.get<AppMetadataProvider>();
    SyncManager& sync = SyncManager::instance();
    // Fails on a desktop, which has no push messaging; the failure is logged.
    kv::detach(QStringLiteral("SyncManager.initTier0"),
               sync.initTier0(metadata, media, purchases, user));
    kv::detach(QStringLiteral("SyncManager.performLibrarySync"), sync.performLibrarySync(metadata));
}
