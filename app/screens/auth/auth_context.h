#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/services/update_service.h"
#include "toolkit/ui/navigation/route_table.h"

class AppMetadataProvider;
class CollectionsProvider;
class MoviesProvider;
class SeriesProvider;
class SyncManager;
class UserProvider;
namespace kv {
class BoxStore;
class ConnectivityMonitor;
class PreferencesStore;
namespace firebase {
class Authentication;
}
}  // namespace kv

// What the splash and sign-in screens use besides their own widgets: the app-lifetime
// holders, the platform services and the way to the role gate. The screens made by the
// route table take app(); tests pass their own. Null members mean the process-wide
// instance where one exists (the preferences store, the box store, the sync manager, the
// plugins) and "not available" for the holders.
struct AuthContext {
    kv::PreferencesStore* prefs = nullptr;
    kv::BoxStore* boxes = nullptr;
    UserProvider* user = nullptr;
    MoviesProvider* movies = nullptr;
    SeriesProvider* series = nullptr;
    CollectionsProvider* collections = nullptr;
    AppMetadataProvider* metadata = nullptr;
    SyncManager* sync = nullptr;
    std::shared_ptr<kv::ConnectivityMonitor> connectivity;
    std::shared_ptr<kv::firebase::Authentication> auth;
    UpdateService::Platform update;
    // Replaces the whole route stack by the role gate.
    std::function<void(QWidget* context)> gotoAppGate;
    // The role gate's screen, for the splash screen's own fading route.
    kv::ScreenBuilder appGate;
    // App Check for the default app; the desktop has none, so the default throws.
    std::function<QCoro::Task<>()> activateAppCheck;

    // The app's own context: the holders of the app scope and the app's routes.
    [[nodiscard]] static AuthContext app();
    // Replaces what app() gives (a host or a test that builds its own scope); an empty
    // optional goes back to the app scope.
    static void setApp(std::optional<AuthContext> context);

    // The registered plugins when not set here; null when none is registered.
    [[nodiscard]] kv::firebase::Authentication* authentication() const;
    [[nodiscard]] kv::ConnectivityMonitor* connectivityMonitor() const;
    [[nodiscard]] SyncManager& syncManager() const;
    [[nodiscard]] kv::BoxStore& boxStore() const;
};
