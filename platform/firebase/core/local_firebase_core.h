#pragma once

#include <QHash>
#include <QMap>

#include "platform/firebase/core/firebase_core.h"

namespace kv::firebase {

// The desktop's Firebase core: the apps live in this process only.
class LocalFirebaseCore final : public FirebaseCore {
public:
    QCoro::Task<FirebaseApp> initializeApp(std::optional<FirebaseOptions> options,
                                           QString name) override;
    std::optional<FirebaseApp> app(const QString& name) const override;
    QList<FirebaseApp> apps() const override;
    int addAppListener(std::function<void(const FirebaseApp&)> listener) override;
    void removeAppListener(int handle) override;

    // The same, without a coroutine (throws [core/duplicate-app]).
    FirebaseApp initializeAppNow(std::optional<FirebaseOptions> options, const QString& name);

private:
    QMap<QString, FirebaseApp> apps_;
    QMap<int, std::function<void(const FirebaseApp&)>> listeners_;
    int nextHandle_ = 1;
};

}  // namespace kv::firebase
