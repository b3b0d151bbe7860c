#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/firebase/auth/auth_user.h"
#include "platform/firebase/core/subscription.h"

namespace kv::firebase {
class Authentication;
}

// The sign-in screens' listener on the authentication state. For an event with a user it
// calls `onUser` only while the screen is not busy, still mounted, the top page of its
// navigator (a covered screen stays out of a sign-in made above it), and while the flow
// guard allows an automatic continuation for that user. It logs the one line the screens
// share before it calls. The subscription ends with this object.
class AuthStateListener : public QObject {
    Q_OBJECT
public:
    AuthStateListener(QWidget* screen, kv::firebase::Authentication* auth,
                      std::function<bool()> isBusy,
                      std::function<void(const kv::firebase::AuthUser&)> onUser);

    // Whether `screen` is on the top page of its navigator (true outside any navigator).
    [[nodiscard]] static bool isTopPage(const QWidget* screen);

private:
    void onEvent(const std::optional<kv::firebase::AuthUser>& user);

    QPointer<QWidget> screen_;
    std::function<bool()> isBusy_;
    std::function<void(const kv::firebase::AuthUser&)> onUser_;
    kv::firebase::Subscription subscription_;
};
