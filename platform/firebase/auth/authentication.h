#pragma once

// Firebase Authentication with e-mail and password, on the default app. Every call
// fails with [core/no-app] before the default app is initialised; the others fail with
// AuthException carrying Firebase's code ("user-not-found", "wrong-password",
// "invalid-credential", "email-already-in-use", "weak-password", "too-many-requests",
// "network-request-failed", ...).
//
// The signed-in user survives a restart: the session is kept in a file that only the
// user can read. No token or password is ever logged.

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

#include "platform/firebase/auth/auth_user.h"
#include "platform/firebase/core/firebase_exception.h"
#include "platform/firebase/core/subscription.h"

namespace kv::firebase {

class Authentication {
public:
    static constexpr const char* kInterfaceName = "Firebase Authentication";
    virtual ~Authentication() = default;

    using AuthStateCallback = std::function<void(const std::optional<AuthUser>&)>;

    [[nodiscard]] virtual std::optional<AuthUser> currentUser() const = 0;

    // Both sign the new or returning user in.
    virtual QCoro::Task<AuthUser> createUserWithEmailAndPassword(QString email,
                                                                 QString password) = 0;
    virtual QCoro::Task<AuthUser> signInWithEmailAndPassword(QString email, QString password) = 0;
    virtual QCoro::Task<void> signOut() = 0;

    virtual QCoro::Task<void> sendPasswordResetEmail(QString email) = 0;
    // For the signed-in user ("no-current-user" without one).
    virtual QCoro::Task<void> sendEmailVerification() = 0;
    virtual QCoro::Task<AuthUser> updateDisplayName(QString displayName) = 0;

    // The signed-in user's ID token, refreshed when it is about to expire or when asked.
    virtual QCoro::Task<QString> getIdToken(bool forceRefresh = false) = 0;
    virtual QCoro::Task<IdTokenResult> getIdTokenResult(bool forceRefresh = false) = 0;

    // The language of the e-mails the service sends (sent with every request).
    virtual QCoro::Task<void> setLanguageCode(QString languageCode) = 0;
    [[nodiscard]] virtual QString languageCode() const = 0;

    // The signed-in user or none: first the current state, delivered queued after this
    // returns, then one event per sign-in, sign-out or change of user. Callbacks run on
    // `context`'s thread while it lives.
    virtual Subscription authStateChanges(QObject* context, AuthStateCallback onChange) = 0;

    // One event, queued like the above, each time the signed-in user is signed out because
    // the saved credential is no longer accepted: the refresh token was refused (revoked,
    // unknown or disabled user), or a service refused a freshly refreshed ID token. The
    // sign-out itself reaches authStateChanges as usual; this says why. An expiry that came
    // while nobody listened is told to the next listener (the window that opens after a
    // refresh failed at start-up), unless somebody signed in meanwhile. Unlike the others,
    // this may be called before the default app is initialised.
    virtual Subscription sessionExpirations(QObject* context, std::function<void()> onExpired) = 0;
    // Signs the user out as above when `idToken` is still the current ID token (a service
    // refused it right after a refresh); a session that moved on meanwhile is kept.
    virtual void expireSession(const QString& idToken) = 0;
};

}  // namespace kv::firebase
