/*
 * Brings the app up in one coroutine: main() prepares the process, starts Firebase, logs who is
 * signed in, opens local storage and sync, reads the configuration and hands the root view to the
 * engine. The Firebase and token steps report a timeout or failure by throwing, and main() catches
 * each separately, so a failed step costs a log line and the next still runs. Work whose result
 * nobody waits for goes to kv::detach. The configuration lookup is installed before loadDotEnv()
 * fills the store, and Google sign-in follows both.
 */
#include "app/core/startup.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

#include "app/core/background_push.h"
#include "app/core/device_utils.h"
#include "app/core/init/app_init.h"
#include "app/core/media_backend.h"
#include "app/services/firebase_service.h"
#include "app/services/sync_manager.h"
#include "app/utils/heap_trim.h"
#include "platform/async/async.h"
#include "platform/config/dotenv_loader.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/firebase/core/firebase_core.h"
#include "platform/firebase/firestore/firestore.h"
#include "platform/log/log.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/engine/run_app.h"
#include "toolkit/ui/lists/paint_cache.h"

namespace korvane {

namespace {

using kv::firebase::Authentication;
using kv::firebase::FirebaseCore;
using kv::firebase::Firestore;

// Names the step and its limit in the text: a limit of 5000 ms gives "TimeoutException after 5000
// ms: Firebase initialisation".
class TimeoutException : public std::runtime_error {
public:
    TimeoutException(const char* what, std::chrono::milliseconds after)
        : std::runtime_error(QStringLiteral("TimeoutException after %1 ms: %2")
                                 .arg(after.count())
                                 .arg(QLatin1String(what))
                                 .toStdString()) {}
};

template <typename T>
T& plugin() {
    return kv::PluginRegistry::instance().get<T>();
}

QString orNone(const QString& text) {
    return text.isEmpty() ? QStringLiteral("none") : text;
}

// Everything after the timed wait needs an initialised Firebase, so a timeout throws and skips the
// background handler, the Firestore settings and the language.
QCoro::Task<> initFirebase(const StartupOptions& options) {
    kv::log(QStringLiteral("🚀 Initializing Firebase..."));
    auto init =
        plugin<FirebaseCore>().initializeApp(kv::firebase::FirebaseOptions::fromDeployment());
    const auto app = co_await kv::withTimeout(std::move(init), options.firebaseTimeout);
    if (!app) throw TimeoutException("Firebase initialisation", options.firebaseTimeout);
    kv::log(QStringLiteral("✅ Firebase initialized successfully"));
    BackgroundPush::onBackgroundMessage(&_firebaseMessagingBackgroundHandler);
    // Firestore wants its settings before its first use, so they are set here, ahead of the
    // logging that main() switches on later.
    kv::firebase::FirestoreSettings settings;
    settings.persistenceEnabled = true;
    settings.cacheSizeBytes = kv::firebase::FirestoreSettings::kCacheSizeUnlimited;
    plugin<Firestore>().setSettings(settings);
    auto language = plugin<Authentication>().setLanguageCode(QStringLiteral("en"));
    co_await std::move(language);
}

QCoro::Task<> logSignedInUser(const StartupOptions& options) {
    Authentication& auth = plugin<Authentication>();
    const std::optional<kv::firebase::AuthUser> user = auth.currentUser();
    kv::log(QStringLiteral("👤 Firebase user: %1, %2")
                .arg(orNone(user ? user->uid : QString()),
                     orNone(user ? user->displayName : QString())));
    // Detached ahead of the check below, so its line is logged for a signed-out start as well.
    kv::detach(QStringLiteral("printMyToken"), printMyToken());
    if (!user) co_return;
    auto fetch = auth.getIdTokenResult(false);
    const auto result = co_await kv::withTimeout(std::move(fetch), options.tokenTimeout);
    if (!result) throw TimeoutException("ID token fetch", options.tokenTimeout);
    // The claims carry the account's e-mail and more; the log, which goes everywhere, gets
    // the uid alone.
    const QString uid = result->claims.value(QStringLiteral("user_id"), user->uid).toString();
    kv::log(QStringLiteral("🔑 Token claims: {user_id: %1}").arg(uid));
}

// A coroutine although it awaits nothing: an exception from the plugin call then stays in the task
// given to kv::detach instead of leaving main() and stopping the start-up.
QCoro::Task<> enableFirestoreLogging() {
    plugin<Firestore>().setLoggingEnabled(true);
    co_return;
}

}  // namespace

// The text is parsed once just to check it: a file without settings throws before loadFromText(),
// so the shared configuration keeps what it held.
void loadDotEnv(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw kv::DotEnvError(QStringLiteral("Cannot read the .env file %1: %2")
                                  .arg(path, file.errorString())
                                  .toStdString());
    const QByteArray text = file.readAll();
    if (kv::DotEnv::parse(text).isEmpty())
        throw kv::DotEnvError(
            QStringLiteral("The .env file %1 holds no settings").arg(path).toStdString());
    kv::DotEnv::instance().loadFromText(text);
}

QCoro::Task<> printMyToken() {
    const std::optional<kv::firebase::AuthUser> user = plugin<Authentication>().currentUser();
    if (!user) {
        kv::log(QStringLiteral("No user is logged in!"));
        co_return;
    }
    kv::log(QStringLiteral("🔐 User %1 is signed in").arg(user->uid));
}

// The options are taken by value because the coroutine can outlive the caller's argument once it
// suspends; the copy in its frame also backs the references that initFirebase() and
// logSignedInUser() hold while awaited. With the default limits the three timed waits add up to at
// most 5000 + 3000 + 5000 ms, 13 seconds.
QCoro::Task<> main(StartupOptions options) {
    // 1-2: the engine is running (it called us); libmpv needs the C numeric locale.
    keepFewHeapArenas();
    returnLargeBlocksAtOnce();
    // The painted card parts an idle window needs are its last frames': the rest can go.
    trimFreedHeapWhenIdle([] { kv::PaintCache::shared().keepRecent(kv::PaintCache::kIdleBytes); });
    (void)initMediaBackend();

    co_await DeviceUtils::init();

    try {
        co_await initFirebase(options);
    } catch (...) {
        kv::log(QStringLiteral("⚠️ Firebase init failed or timed out (likely offline): %1")
                    .arg(kv::describeException(std::current_exception())));
    }

    // Has a guard of its own, so it is tried even when the initialisation above has failed.
    try {
        co_await logSignedInUser(options);
    } catch (...) {
        kv::log(QStringLiteral("🔑 Token fetch failed (offline): %1")
                    .arg(kv::describeException(std::current_exception())));
    }

    kv::detach(QStringLiteral("Firestore logging"), enableFirestoreLogging());

    // The box store; Firebase once more, which joins the first initialisation and is bounded
    // so that a core that never answers cannot keep the app from opening.
    auto fastInit = AppInit::fastInit();
    // An empty result means the limit has passed. Nothing is thrown here; the exception object is
    // built only for its text.
    if (!co_await kv::withTimeout(std::move(fastInit), options.fastInitTimeout)) {
        kv::log(
            QStringLiteral("⚠️ Firebase Init Error (already initialized?): %1")
                .arg(TimeoutException("Firebase initialisation", options.fastInitTimeout).what()));
    }

    SyncManager::instance().initTier2();

    // The lookup reads the configuration loaded below; before that it throws.
    FirebaseService::instance().setConfigLookup(
        [](const QString& key) { return kv::DotEnv::instance().value(key); });
    try {
        loadDotEnv(options.envPath);
    } catch (...) {
        kv::log(QStringLiteral("📦 DotEnv Error: %1")
                    .arg(kv::describeException(std::current_exception())));
    }
    // Also without a configuration: it fails and logs as it does on every desktop.
    co_await FirebaseService::instance().initGoogleSignIn();

    // Ownership moves one way, the scope into the root view and the root view into the engine, so
    // neither can be used here afterwards.
    auto scope = std::make_unique<AppScope>(options.configureScope);
    auto root = std::make_unique<KorvaneApp>(std::move(scope), options.initSync);
    kv::runApp(std::move(root));
}

}  // namespace korvane
