/*
 * Keeps one process-wide push handler and supplies two coroutines for work outside the UI. One
 * initialises Firebase and logs a push message; the other prepares the process, uploads and
 * reports the result as a bool. callbackDispatcher() only hands the second one over, so the
 * function it is given decides when the task runs.
 */
#include "app/core/background_push.h"

#include <exception>

#include "app/core/init/app_init.h"
#include "app/services/sync_manager.h"
#include "platform/async/async.h"
#include "platform/firebase/core/firebase_core.h"
#include "platform/log/log.h"
#include "toolkit/engine/plugin_registry.h"

namespace {

BackgroundMessageHandler& stored() {
    static BackgroundMessageHandler handler;
    return handler;
}

QCoro::Task<bool> runBackgroundTask(QString taskName, QVariantMap /*input*/) {
    // Carries the exception out of the catch block to be logged below; a throw from either awaited
    // step ends as false, not as an exception.
    std::exception_ptr failure;
    try {
        kv::log(QStringLiteral("🕒 Background Task Started: %1").arg(taskName));
        co_await AppInit::fastInit();
        co_await SyncManager::instance().performTier2Sync();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    kv::log(QStringLiteral("❌ Background Task Failed: %1").arg(kv::describeException(failure)));
    co_return false;
}

}  // namespace

// The message is taken by value, so it stays alive in the coroutine while Firebase initialises.
QCoro::Task<> _firebaseMessagingBackgroundHandler(kv::firebase::RemoteMessage message) {
    auto& core = kv::PluginRegistry::instance().get<kv::firebase::FirebaseCore>();
    (void)co_await core.initializeApp();
    const auto type = message.data.constFind(QStringLiteral("type"));
    kv::log(QStringLiteral("📩 Background FCM: %1")
                .arg(type == message.data.cend() ? QStringLiteral("null") : *type));
}

namespace BackgroundPush {

void onBackgroundMessage(BackgroundMessageHandler handler) {
    stored() = std::move(handler);
}

const BackgroundMessageHandler& handler() {
    return stored();
}

}  // namespace BackgroundPush

void callbackDispatcher(const std::function<void(BackgroundTaskHandler)>& executeTask) {
    executeTask(&runBackgroundTask);
}
