/*
 * Sets up one process-wide environment in which the app runs without a network. The constructor
 * points the data folder and the service addresses at a temporary directory and a closed local
 * port, then prepares the box store and the preferences path. Each test then registers its own
 * Firebase services, with a signed-in user if it wants one, and can open an app window on top of
 * them.
 */
#include "tests/app/core/app_test_env.h"

#include <QDir>
#include <QTcpServer>

#include "app/core/app_scope.h"
#include "app/core/init/app_init.h"
#include "platform/box/box_store.h"
#include "platform/firebase/auth/session_file.h"
#include "platform/firebase/firebase_plugins.h"
#include "platform/prefs/preferences_store.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"

namespace kv::test {

namespace {

quint16 closedPort() {
    QTcpServer server;
    // Port 0 lets the system choose a free port. Once the server is closed nobody listens there,
    // so requests are refused at once and need not time out.
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

}  // namespace

AppTestEnv& AppTestEnv::instance() {
    static AppTestEnv env;
    return env;
}

AppTestEnv::AppTestEnv() {
    const QString host = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    offlineUrl_ = QStringLiteral("http://") + host;
    // The variables are set before the stores and services are prepared, so that code reading them
    // finds the test values.
    qputenv("XDG_DATA_HOME", data_.path().toUtf8());
    qputenv("FIREBASE_AUTH_EMULATOR_HOST", host.toUtf8());
    qputenv("FIRESTORE_EMULATOR_HOST", host.toUtf8());
    qputenv("KORVANE_PUBLIC_BUCKET_URL", offlineUrl_.toUtf8());
    BoxStore::instance().init(data_.filePath(QStringLiteral("boxes")));
    AppInit::registerAdapters(BoxStore::instance());
    PreferencesStore::setDefaultFilePath(data_.filePath(QStringLiteral("preferences.json")));
}

void AppTestEnv::registerFirebase(std::optional<firebase::AuthUser> signedIn,
                                  std::shared_ptr<firebase::FirebaseCore> wrapped,
                                  bool initializeNow) {
    auto local = std::make_shared<firebase::LocalFirebaseCore>();
    // Noted before the move below, which leaves the argument empty.
    const bool ownCore = !wrapped;
    core = wrapped ? std::move(wrapped) : local;
    firebase::AuthConfig config;
    config.identityToolkit = offlineUrl_ + QStringLiteral("/identitytoolkit.googleapis.com/v1");
    config.secureToken = offlineUrl_ + QStringLiteral("/securetoken.googleapis.com/v1");
    config.sessionFolder = sessionFolder();
    config.requestTimeout = std::chrono::seconds(5);
    // A session saved by an earlier test would sign its user in again, so the folder is emptied
    // before the new one is written.
    QDir(sessionFolder()).removeRecursively();
    if (signedIn) {
        // The file the default app of this build restores from.
        firebase::SavedSession session;
        session.user = *signedIn;
        session.refreshToken = QStringLiteral("refresh-") + signedIn->uid;
        session.idToken = QStringLiteral("expired.token.") + signedIn->uid;
        // Already a minute past, so the saved id token counts as expired from the start.
        session.idTokenExpiry = QDateTime::currentDateTimeUtc().addSecs(-60);
        firebase::SessionFile(
            QDir(sessionFolder()).filePath(QStringLiteral("_DEFAULT__demo-korvane.session.json")))
            .save(session);
    }
    // Built after the session file is written, because the saved user is restored from it.
    auth = std::make_shared<firebase::RestAuthentication>(core, config);
    firebase::FirestoreConfig firestoreConfig;
    firestoreConfig.host = offlineUrl_;
    firestore = std::make_shared<firebase::RestFirestore>(core, firestoreConfig,
                                                          firebase::tokenSourceFor(auth));
    auto& registry = PluginRegistry::instance();
    // Drops the services of the previous test before the new ones go in.
    registry.reset();
    registry.provide<firebase::FirebaseCore>(core);
    registry.provide<firebase::Authentication>(auth);
    registry.provide<firebase::Firestore>(firestore);
    // A core passed in by the caller is left uninitialised even when initializeNow is set;
    // starting it is up to the caller.
    if (initializeNow && ownCore)
        local->initializeAppNow(std::nullopt, QString::fromUtf8(firebase::kDefaultAppName));
}

std::unique_ptr<KorvaneApp> makeAppWindow(QSize size, KorvaneApp::InitSync initSync) {
    // An empty function would fail when called, so a step that does nothing takes its place.
    if (!initSync) initSync = [](AppScope&) {};
    auto app = std::make_unique<KorvaneApp>(std::make_unique<AppScope>(), std::move(initSync));
    app->resize(size);
    app->show();
    // Waits for the first route, so that callers get a window with a page in it.
    spinUntil([&] { return app->navigator()->currentRoute() != nullptr; });
    return app;
}

firebase::AuthUser authUser(const QString& uid, const QString& displayName) {
    firebase::AuthUser user;
    user.uid = uid;
    user.email = uid + QStringLiteral("@example.com");
    user.displayName = displayName;
    return user;
}

}  // namespace kv::test
