#include "app/core/background_push.h"

#include "platform/firebase/core/firebase_core.h"
#include "platform/log/log.h"
#include "toolkit/engine/plugin_registry.h"

namespace {

BackgroundMessageHandler& stored() {
    static BackgroundMessageHandler handler;
    return handler;
}

}  // namespace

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
