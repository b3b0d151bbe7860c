/*
 * Resolves what a screen asks for by one pattern: an entry set in services_ wins, otherwise the
 * process's own instance or registered plugin answers. Nothing is cached here, so a change to
 * services_ takes effect at the next call. Navigation to the role gate goes straight to AppRoutes.
 */
#include "app/core/screen_context.h"

#include <stdexcept>

#include "app/routes/app_routes.h"
#include "app/services/firebase_service.h"
#include "app/services/sign_service.h"
#include "app/services/sync_manager.h"
#include "platform/box/box_store.h"
#include "platform/connectivity/connectivity_monitor.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/prefs/preferences_store.h"
#include "toolkit/engine/plugin_registry.h"

ScreenContext& ScreenContext::current() {
    return AppScope::current().context();
}

kv::PreferencesStore& ScreenContext::prefs() const {
    return services_.prefs ? *services_.prefs : kv::PreferencesStore::instance();
}

kv::BoxStore& ScreenContext::boxes() const {
    return services_.boxes ? *services_.boxes : kv::BoxStore::instance();
}

SyncManager& ScreenContext::sync() const {
    return services_.sync ? *services_.sync : SyncManager::instance();
}

SignService& ScreenContext::signing() const {
    return services_.signing ? *services_.signing : SignService::instance();
}

FirebaseService& ScreenContext::firebase() const {
    return services_.firebase ? *services_.firebase : FirebaseService::instance();
}

kv::firebase::Authentication* ScreenContext::authentication() const {
    if (services_.authentication) return services_.authentication.get();
    // The raw pointer does not keep the plugin alive; it is valid only while another owner holds
    // it.
    return kv::PluginRegistry::instance().find<kv::firebase::Authentication>().get();
}

kv::ConnectivityMonitor* ScreenContext::connectivity() const {
    if (services_.connectivity) return services_.connectivity.get();
    return kv::PluginRegistry::instance().find<kv::ConnectivityMonitor>().get();
}

QCoro::Task<> ScreenContext::activateAppCheck() const {
    if (services_.activateAppCheck) {
        co_await services_.activateAppCheck();
        // Without this return, a successful activation would run on into the throw below.
        co_return;
    }
    // In a coroutine the exception is stored in the task and surfaces when the caller awaits it,
    // not at the call.
    throw kv::MissingPluginException(QStringLiteral("Firebase App Check"));
}

void ScreenContext::gotoAppGate(QWidget* from) const {
    AppRoutes::gotoAppGate(from);
}

std::unique_ptr<QWidget> ScreenContext::makeAppGate() const {
    return AppRoutes::makeAppGate();
}
