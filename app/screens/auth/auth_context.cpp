/*
 * Builds the bundle of holders and services that the splash and sign-in screens work with, from a
 * stored replacement when one is set and otherwise from the current app scope. A context is handed
 * out by value, so editing a received one leaves the stored one alone, though its pointers still
 * reach shared objects. The accessors try the context's own member first and turn to the
 * process-wide source only when that is unset.
 */
#include "app/screens/auth/auth_context.h"

#include <optional>
#include <stdexcept>

#include "app/core/app_scope.h"
#include "app/gates/app_gate.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/routes/app_routes.h"
#include "app/services/sync_manager.h"
#include "platform/box/box_store.h"
#include "platform/connectivity/connectivity_monitor.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/log/log.h"
#include "toolkit/engine/plugin_registry.h"

namespace {

std::optional<AuthContext>& override() {
    static std::optional<AuthContext> context;
    return context;
}

// The co_return makes this a coroutine, so the exception is kept in the task and reaches whoever
// awaits it, not the plain call.
QCoro::Task<> missingAppCheck() {
    throw kv::MissingPluginException(QStringLiteral("Firebase App Check"));
    co_return;
}

// The holders of the app scope (made on first look-up) and the app's way to the role gate.
AuthContext scopeContext() {
    AuthContext context;
    context.activateAppCheck = missingAppCheck;
    context.gotoAppGate = &AppRoutes::gotoAppGate;
    context.appGate = [](const kv::RouteSettings&) -> std::unique_ptr<QWidget> {
        return std::make_unique<AppGate>();
    };
    // Without a scope the holder pointers stay null, so users of the context must test them.
    if (AppScope* scope = AppScope::currentOrNull()) {
        context.user = &scope->get<UserProvider>();
        context.movies = &scope->get<MoviesProvider>();
        context.series = &scope->get<SeriesProvider>();
        context.collections = &scope->get<CollectionsProvider>();
        context.metadata = &scope->get<AppMetadataProvider>();
    } else {
        kv::log(QStringLiteral("AuthContext: no app scope; the holders are not available"));
    }
    return context;
}

}  // namespace

AuthContext AuthContext::app() {
    AuthContext context = override() ? *override() : scopeContext();
    // A replacement may leave this empty, and calling an empty std::function would throw
    // std::bad_function_call.
    if (!context.activateAppCheck) context.activateAppCheck = missingAppCheck;
    return context;
}

void AuthContext::setApp(std::optional<AuthContext> context) {
    override() = std::move(context);
}

kv::firebase::Authentication* AuthContext::authentication() const {
    if (auth) return auth.get();
    return kv::PluginRegistry::instance().find<kv::firebase::Authentication>().get();
}

kv::ConnectivityMonitor* AuthContext::connectivityMonitor() const {
    if (connectivity) return connectivity.get();
    return kv::PluginRegistry::instance().find<kv::ConnectivityMonitor>().get();
}

SyncManager& AuthContext::syncManager() const {
    return sync ? *sync : SyncManager::instance();
}

kv::BoxStore& AuthContext::boxStore() const {
    return boxes ? *boxes : kv::BoxStore::instance();
}
