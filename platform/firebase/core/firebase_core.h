#pragma once

// Firebase core: the apps and their options. Authentication and Firestore work on the
// default app; their calls fail with [core/no-app] until it is initialised.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "platform/firebase/core/firebase_options.h"

namespace kv::firebase {

inline constexpr const char* kDefaultAppName = "[DEFAULT]";

struct FirebaseApp {
    QString name;
    FirebaseOptions options;
};

class FirebaseCore {
public:
    static constexpr const char* kInterfaceName = "Firebase Core";
    virtual ~FirebaseCore() = default;

    // Creates the app, or gives the existing one when its options are the same; other
    // options for an existing name fail with [core/duplicate-app]. Without options the
    // build's own are used. Local work only (no network), so it completes at once and
    // repeated or overlapping calls all see the one app.
    virtual QCoro::Task<FirebaseApp> initializeApp(
        std::optional<FirebaseOptions> options = {},
        QString name = QString::fromUtf8(kDefaultAppName)) = 0;

    [[nodiscard]] virtual std::optional<FirebaseApp> app(
        const QString& name = QString::fromUtf8(kDefaultAppName)) const = 0;
    [[nodiscard]] virtual QList<FirebaseApp> apps() const = 0;

    // The default app; throws [core/no-app] when it was not initialised.
    [[nodiscard]] FirebaseApp defaultApp() const;

    // Runs `listener` (on the calling thread) whenever an app is created. Answers a
    // handle for removeAppListener.
    virtual int addAppListener(std::function<void(const FirebaseApp&)> listener) = 0;
    virtual void removeAppListener(int handle) = 0;
};

}  // namespace kv::firebase
