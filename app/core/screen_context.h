#pragma once

// What a screen uses besides its own widgets, taken from the app scope it is shown in:
//
//   ScreenContext& app = ScreenContext::current();
//   MoviesProvider& movies = app.holder<MoviesProvider>();
//   app.listen<UserProvider>(this, [this] { rebuild(); });
//   auto syncing = app.sync().performLibrarySync(app.holder<AppMetadataProvider>());
//
// Screens and gates reach holders, services and platform interfaces only through here: no
// process-wide instance(), no plugin look-up of their own. The app's scope leaves every
// service unset, which means the process's own (the single named instances and the
// registered plugins); a test sets its own in the scope's configure step. The context lives
// as long as its scope, which outlives every screen shown in it.

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/core/app_scope.h"
#include "app/services/update_service.h"

class FirebaseService;
class MediaPicker;
class SignService;
class SyncManager;
class QWidget;
namespace kv {
class BoxStore;
class ConnectivityMonitor;
class PreferencesStore;
namespace firebase {
class Authentication;
}
}  // namespace kv

class ScreenContext {
public:
    // What a test replaces; null or empty means the process's own.
    struct Services {
        kv::PreferencesStore* prefs = nullptr;
        kv::BoxStore* boxes = nullptr;
        SyncManager* sync = nullptr;
        SignService* signing = nullptr;
        FirebaseService* firebase = nullptr;
        std::shared_ptr<kv::firebase::Authentication> authentication;
        std::shared_ptr<kv::ConnectivityMonitor> connectivity;
        UpdateService::Platform update;
        // App Check for the default app; the desktop has none, so the default throws.
        std::function<QCoro::Task<>()> activateAppCheck;
        // The upload screens' file pickers (the desktop's dialogs when unset) and the
        // backend's upload-token route (the compiled-in one when empty).
        std::function<std::unique_ptr<MediaPicker>()> mediaPicker;
        QUrl uploadTokenUrl;
    };

    explicit ScreenContext(AppScope& scope) : scope_(scope) {}
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

    // The context of the current app scope; throws std::logic_error when there is none.
    [[nodiscard]] static ScreenContext& current();

    // Holder T of the scope, made now if it does not exist yet.
    template <typename T>
    [[nodiscard]] T& holder() {
        return scope_.get<T>();
    }
    // Runs `onChange` whenever holder T notifies, while `receiver` lives.
    template <typename T>
    QMetaObject::Connection listen(QObject* receiver, std::function<void()> onChange) {
        return scope_.listen<T>(receiver, std::move(onChange));
    }
    [[nodiscard]] AppScope& scope() { return scope_; }
    [[nodiscard]] Services& services() { return services_; }

    [[nodiscard]] kv::PreferencesStore& prefs() const;
    [[nodiscard]] kv::BoxStore& boxes() const;
    [[nodiscard]] SyncManager& sync() const;
    [[nodiscard]] SignService& signing() const;
    [[nodiscard]] FirebaseService& firebase() const;
    // Null when the platform registered none.
    [[nodiscard]] kv::firebase::Authentication* authentication() const;
    [[nodiscard]] kv::ConnectivityMonitor* connectivity() const;
    [[nodiscard]] const UpdateService::Platform& updatePlatform() const { return services_.update; }
    [[nodiscard]] QCoro::Task<> activateAppCheck() const;

    // Replaces the whole route stack of `from`'s navigator by the role gate.
    void gotoAppGate(QWidget* from) const;
    // The role gate's screen, for a screen that fades to it on a route of its own.
    [[nodiscard]] std::unique_ptr<QWidget> makeAppGate() const;

private:
    AppScope& scope_;
    Services services_;
};
