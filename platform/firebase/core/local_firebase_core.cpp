/*
 * Keeps the process's Firebase apps in a map by name and tells listeners about each newly created
 * one. initializeApp() hands over to initializeAppNow(), which either returns the app already
 * stored under the name or stores a new one and then notifies. app() and apps() read that map, and
 * defaultApp() builds on app(), turning a missing default into an exception.
 */
#include "platform/firebase/core/local_firebase_core.h"

#include "platform/firebase/core/firebase_exception.h"

namespace kv::firebase {

FirebaseApp FirebaseCore::defaultApp() const {
    const QString name = QString::fromUtf8(kDefaultAppName);
    if (auto found = app(name)) return *found;
    throw FirebaseException(
        QStringLiteral("core"), QStringLiteral("no-app"),
        QStringLiteral("No Firebase App '%1' has been created - call Firebase.initializeApp()")
            .arg(name));
}

QCoro::Task<FirebaseApp> LocalFirebaseCore::initializeApp(std::optional<FirebaseOptions> options,
                                                          QString name) {
    co_return initializeAppNow(std::move(options), name);
}

FirebaseApp LocalFirebaseCore::initializeAppNow(std::optional<FirebaseOptions> options,
                                                const QString& name) {
    const FirebaseOptions wanted = options ? *options : FirebaseOptions::fromDeployment();
    if (auto existing = apps_.find(name); existing != apps_.end()) {
        // Asking again with equal options returns the stored app and notifies nobody; nullopt
        // stands for the deployment options in this comparison too.
        if (existing->options == wanted) return *existing;
        throw FirebaseException(
            QStringLiteral("core"), QStringLiteral("duplicate-app"),
            QStringLiteral("A Firebase App named \"%1\" already exists with other options")
                .arg(name));
    }
    const FirebaseApp created{name, wanted};
    // Stored before the listeners run, so one that calls app() with this name finds it.
    apps_.insert(name, created);
    // Copy: a listener may add or remove listeners.
    const auto listeners = listeners_;
    // A listener removed by an earlier one in this round is still called, and one added now waits
    // for the next app.
    for (const auto& listener : listeners) listener(created);
    return created;
}

std::optional<FirebaseApp> LocalFirebaseCore::app(const QString& name) const {
    auto found = apps_.find(name);
    if (found == apps_.end()) return std::nullopt;
    return *found;
}

QList<FirebaseApp> LocalFirebaseCore::apps() const {
    return apps_.values();
}

int LocalFirebaseCore::addAppListener(std::function<void(const FirebaseApp&)> listener) {
    const int handle = nextHandle_++;
    listeners_.insert(handle, std::move(listener));
    return handle;
}

void LocalFirebaseCore::removeAppListener(int handle) {
    listeners_.remove(handle);
}

}  // namespace kv::firebase
