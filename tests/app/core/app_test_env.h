#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "app/core/korvane_app.h"
#include "platform/firebase/auth/auth_user.h"
#include "platform/firebase/auth/rest_authentication.h"
#include "platform/firebase/core/local_firebase_core.h"
#include "platform/firebase/firestore/rest_firestore.h"
#include "toolkit/ui/navigation/navigator.h"

namespace kv::test {

// The process of an app test: its data folder (boxes, preferences, saved sessions) in a
// temporary folder, the process's box store there with the app's adapters, and every
// service address (Authentication, Firestore, the public bucket) on a closed loopback
// port, as with the local cloud stopped. Made on first use, before any process-wide
// service reads the environment.
class AppTestEnv {
public:
    static AppTestEnv& instance();

    [[nodiscard]] QString dataFolder() const { return data_.path(); }
    // "http://127.0.0.1:<port>" where nothing listens.
    [[nodiscard]] QString offlineUrl() const { return offlineUrl_; }
    [[nodiscard]] QString sessionFolder() const {
        return data_.filePath(QStringLiteral("firebase"));
    }

    // Registers fresh Firebase plugins (core, authentication, Firestore) over the closed
    // port. `core` replaces the local one (a test's wrapper). With `signedIn`, that user's
    // session is restored when the default app is made; its ID token has expired, so
    // anything that needs it has to reach the network.
    void registerFirebase(std::optional<firebase::AuthUser> signedIn = std::nullopt,
                          std::shared_ptr<firebase::FirebaseCore> core = nullptr,
                          bool initializeNow = true);

    std::shared_ptr<firebase::FirebaseCore> core;
    std::shared_ptr<firebase::RestAuthentication> auth;
    std::shared_ptr<firebase::RestFirestore> firestore;

private:
    AppTestEnv();

    QTemporaryDir data_;
    QString offlineUrl_;
};

// A shown root view of `size` over a new app scope; the post-first-frame sync is `initSync`
// (none by default: nothing leaves the process).
[[nodiscard]] std::unique_ptr<KorvaneApp> makeAppWindow(QSize size = QSize(800, 600),
                                                        KorvaneApp::InitSync initSync = nullptr);

// The content of the navigator's top route, as T, or null.
template <typename T>
T* topScreen(const KorvaneApp& app) {
    kv::Route* route = app.navigator()->currentRoute();
    return route ? qobject_cast<T*>(route->content()) : nullptr;
}

// An account as Authentication knows it.
[[nodiscard]] firebase::AuthUser authUser(const QString& uid, const QString& displayName = {});

}  // namespace kv::test
