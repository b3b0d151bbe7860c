/*
 * Forwards authentication events to a sign-in screen's post-auth flow when that screen is entitled
 * to act. The constructor subscribes, and onEvent passes each event through a chain of checks that
 * drops it at the first refusal. The listener records nothing in AuthFlowGuard itself; the flow it
 * starts has to do that.
 */
#include "app/utils/auth/auth_state_listener.h"

#include "app/utils/auth/auth_flow_guard.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/log/log.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"

AuthStateListener::AuthStateListener(QWidget* screen, kv::firebase::Authentication* auth,
                                     std::function<bool()> isBusy,
                                     std::function<void(const kv::firebase::AuthUser&)> onUser)
    : QObject(screen), screen_(screen), isBusy_(std::move(isBusy)), onUser_(std::move(onUser)) {
    // The object stays usable but inert: with no subscription, `onUser` is never called.
    if (!auth) {
        kv::log(QStringLiteral("AuthStateListener: no authentication service"));
        return;
    }
    subscription_ = auth->authStateChanges(
        this, [this](const std::optional<kv::firebase::AuthUser>& user) { onEvent(user); });
}

bool AuthStateListener::isTopPage(const QWidget* screen) {
    const kv::Route* route = kv::Route::of(screen);
    if (!route) return true;
    const kv::Navigator* navigator = route->navigator();
    if (!navigator) return false;
    const QList<kv::Route*> routes = navigator->routes();
    // Walks from the top down. With login, opaque page, dialog, the dialog is passed over and the
    // page ends the search with false.
    for (qsizetype i = routes.size() - 1; i >= 0; --i) {
        if (routes[i] == route) return true;
        // Dialogs above the screen leave it on top; another page covers it.
        if (routes[i]->opaque()) return false;
    }
    return false;
}

void AuthStateListener::onEvent(const std::optional<kv::firebase::AuthUser>& user) {
    if (!user || !screen_) return;
    // An empty `isBusy` means never busy.
    if (isBusy_ && isBusy_()) return;
    if (!kv::Mounted::isMounted(screen_) || !isTopPage(screen_)) return;
    if (!AuthFlowGuard::mayContinueAutomatically(user->uid)) return;
    kv::log(QStringLiteral("🛡️ AuthStateListener: User detected, performing post-auth flow."));
    if (onUser_) onUser_(*user);
}
