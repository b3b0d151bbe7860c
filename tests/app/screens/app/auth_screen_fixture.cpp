/*
 * Builds a complete sign-in environment for each test, opens a screen in it and lets the test
 * inspect the outcome. SetUp starts the cloud clients, registers them for code that looks services
 * up, and hands the same clients to the app scope that the screens read. The open functions all
 * end in openWith, which shows the window and records snack bars. Account helpers prepare users
 * through the same cloud, and the query functions read routes, messages and saved preferences
 * back. TearDown takes things apart from the window inwards, because screens use the scope and the
 * scope uses the services.
 */
#include "tests/app/screens/app/auth_screen_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include "app/core/init/app_init.h"
#include "app/gates/app_gate.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/ui/app_theme_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/routes/app_routes.h"
#include "app/screens/app/login/login_screen.h"
#include "app/screens/app/onboarding/onboarding_welcome_screen.h"
#include "app/screens/app/sign_up/signup_screen.h"
#include "app/screens/app/splash/splash_screen.h"
#include "app/services/firebase_service.h"
#include "app/utils/auth/auth_flow_guard.h"
#include "platform/box/box_store.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/navigation/page_route.h"

namespace kv::test {

namespace {

// Shared by both account helpers. It also meets the sign-up form's rules on length, letter case
// and digits.
const QString kPassword = QStringLiteral("Passw0rd-ok");

// The role gate's own refresh uses the process's sync manager, which reads the process's
// box store: give it a folder of its own once.
void prepareProcessStore() {
    // Static, so the folder lasts until the process ends: the process-wide store keeps using it
    // after the first test is over.
    static QTemporaryDir folder;
    static bool done = false;
    if (done) return;
    done = true;
    BoxStore::instance().init(folder.path());
    AppInit::registerAdapters(BoxStore::instance());
}

}  // namespace

void AuthScreenFixture::SetUp() {
    prepareProcessStore();
    AuthFlowGuard::resetForTests();
    cloud = CloudClients::start(QStringLiteral("authscreens"));
    // A failed assertion leaves SetUp here, and gtest then skips the test body but still runs
    // TearDown, with the later members still null.
    ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
    connectivity = std::make_shared<FakeConnectivityMonitor>();
    auto& registry = PluginRegistry::instance();
    // The reset has to come before the provide calls, or it would drop them along with an earlier
    // test's entries.
    registry.reset();
    registry.provide<firebase::Authentication>(cloud->auth);
    registry.provide<firebase::Firestore>(cloud->db);
    registry.provide<ConnectivityMonitor>(connectivity);

    prefsPath = folder() + QStringLiteral("/preferences.json");
    prefs = std::make_unique<PreferencesStore>(prefsPath);
    sync = std::make_unique<SyncManager>(
        store(), QUrl(cloud->base.toString() + QStringLiteral("/file/korvane-public")));

    // The scope gets plain pointers to the preferences, boxes and sync manager, which the fixture
    // owns, so these have to outlive it. The connectivity monitor is the same object as in the
    // registry, so a change a test makes to it reaches both.
    scope = std::make_unique<AppScope>([this](AppScope& s) {
        ScreenContext::Services& services = s.context().services();
        services.prefs = prefs.get();
        services.boxes = &store();
        services.sync = sync.get();
        services.connectivity = connectivity;
        services.authentication = cloud->auth;
    });
}

// The reference points into the scope, so it is valid only from SetUp until TearDown resets the
// scope.
ScreenContext::Services& AuthScreenFixture::services() {
    return scope->context().services();
}

// The window goes first, and the event loop then runs briefly so that widgets queued for deletion
// go while their scope still exists. The scope is released before the sync manager it points to.
void AuthScreenFixture::TearDown() {
    window.reset();
    spin(std::chrono::milliseconds(20));  // deferred deletions
    scope.reset();
    sync.reset();
    PluginRegistry::instance().reset();
    AuthFlowGuard::resetForTests();
}

void AuthScreenFixture::open(const QString& route, QSize size) {
    openWith(route, size,
             RouteTable{
                 {QStringLiteral("/splash-screen"),
                  [](const RouteSettings&) { return std::make_unique<SplashScreen>(); }},
                 {QStringLiteral("/onboarding-welcome-screen"),
                  [](const RouteSettings&) { return std::make_unique<OnboardingWelcomeScreen>(); }},
                 {QStringLiteral("/login-screen"),
                  [](const RouteSettings&) { return std::make_unique<LoginScreen>(); }},
                 {QStringLiteral("/signup-screen"),
                  [](const RouteSettings&) { return std::make_unique<SignupScreen>(); }},
             });
}

void AuthScreenFixture::openWithAppRoutes(const QString& route, QSize size) {
    openWith(route, size, AppRoutes::routes(), &AppRoutes::onGenerateRoute);
}

// The snack bar callback captures the fixture, so messages collect in shownBars for as long as the
// window can show them.
void AuthScreenFixture::openWith(const QString& route, QSize size, RouteTable table,
                                 RouteGenerator generator) {
    openWindow(
        size, std::move(table), route,
        [this](const SnackBar& bar) { shownBars.append(bar.message); }, std::move(generator));
}

firebase::AuthUser AuthScreenFixture::signUpUser(const QString& prefix, const QString& name) {
    const auto user = runTask(FirebaseService::instance().signUpWithEmail(
        name, CloudClients::uniqueEmail(prefix), kPassword));
    // A failure is recorded without stopping the test, since a helper that returns a value cannot
    // use a fatal assertion. The caller then gets an empty user.
    EXPECT_TRUE(user.has_value());
    return user.value_or(firebase::AuthUser{});
}

// Creates the account directly at the authentication client, bypassing the app's sign-up service,
// which is what leaves the user document out.
firebase::AuthUser AuthScreenFixture::accountWithoutDocument(const QString& prefix) {
    return runTask(
        cloud->auth->createUserWithEmailAndPassword(CloudClients::uniqueEmail(prefix), kPassword));
}

void AuthScreenFixture::signOut() {
    runTask(cloud->auth->signOut());
}

// Gives an empty list before a window has been opened. A route without content still takes a
// place, so positions match the navigator's stack.
QStringList AuthScreenFixture::screens() const {
    QStringList names;
    if (!navigator) return names;
    for (Route* route : navigator->routes())
        names.append(route->content()
                         ? QString::fromLatin1(route->content()->metaObject()->className())
                         : QStringLiteral("(empty)"));
    return names;
}

// Compares the whole stack, so a gate pushed above a remaining LoginScreen does not count.
bool AuthScreenFixture::gateAlone() const {
    return screens() == QStringList{QStringLiteral("AppGate")};
}

// Reads the file afresh on each call, so it shows what was really saved, not what the store holds
// in memory. A missing or unparsable file gives an empty object.
QJsonObject AuthScreenFixture::prefsOnDisk() const {
    QFile file(prefsPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString AuthScreenFixture::currentBar() const {
    return messenger && messenger->currentSnackBar() ? messenger->currentSnackBar()->message()
                                                     : QString();
}

HttpResult AuthScreenFixture::admin(const QByteArray& verb, const QString& route,
                                    const QJsonObject& body) {
    return runTask(cloud->admin(verb, route, body));
}

// A TextField wraps a line edit, and the keys have to go to that inner widget; any other widget
// receives them itself. Existing text is not cleared first.
void typeInto(QWidget* field, const QString& text) {
    auto* textField = qobject_cast<TextField*>(field);
    QWidget* target = textField ? static_cast<QWidget*>(textField->lineEdit()) : field;
    target->setFocus();
    QTest::keyClicks(target, text);
}

}  // namespace kv::test
