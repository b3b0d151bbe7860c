#pragma once

// The app's one authentication service: e-mail sign-up (with the new user's document),
// e-mail sign-in, Google sign-in and the password-reset e-mail. It uses the registered
// authentication, Firestore and Google sign-in plugins; the desktop registers no Google
// sign-in, so its initialisation fails (logged) and a sign-in gives no user.
//
// Errors of sign-up, sign-in and password reset are logged and passed on unchanged
// (kv::firebase::AuthException carries Firebase's code). Nothing here logs a password
// or a token.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/firebase/auth/auth_user.h"

namespace kv::firebase {
class Authentication;
class Firestore;
}  // namespace kv::firebase

class FirebaseService {
public:
    using AuthUser = kv::firebase::AuthUser;
    // Reads a key of the ".env" configuration; throws when it was not loaded.
    using ConfigLookup = std::function<std::optional<QString>(const QString& key)>;

    // The process's service, over the registered plugins.
    static FirebaseService& instance();
    // A service over these clients; a null one means the registered plugin.
    FirebaseService(std::shared_ptr<kv::firebase::Authentication> auth,
                    std::shared_ptr<kv::firebase::Firestore> firestore);

    QCoro::Task<std::optional<AuthUser>> signUpWithEmail(QString displayName, QString email,
                                                         QString password);
    // Also stamps "lastLogin" on the user's existing document, without waiting.
    QCoro::Task<std::optional<AuthUser>> signInWithEmail(QString email, QString password);
    // Never fails: a failure is logged and the next call tries again.
    QCoro::Task<void> initGoogleSignIn();
    QCoro::Task<std::optional<AuthUser>> signInWithGoogle();
    QCoro::Task<void> sendPasswordResetEmail(QString email);

    [[nodiscard]] bool isGoogleSignInInitialized() const { return _isGoogleSignInInitialized; }
    // Whether this platform has a Google sign-in at all (the desktop registers none).
    [[nodiscard]] static bool isGoogleSignInAvailable();
    // The entry point hands over the ".env" configuration once it has loaded it.
    void setConfigLookup(ConfigLookup lookup) { configLookup_ = std::move(lookup); }

    // The user document written at sign-up (server stamps as field values).
    [[nodiscard]] static QVariantMap newUserDocument(const QString& displayName,
                                                     const QString& email);

private:
    FirebaseService() = default;
    QString configValue(const QString& key) const;
    kv::firebase::Authentication& auth() const;
    // Shared, so a write started without waiting keeps its client.
    std::shared_ptr<kv::firebase::Firestore> firestore() const;

    std::shared_ptr<kv::firebase::Authentication> auth_;
    std::shared_ptr<kv::firebase::Firestore> firestore_;

    bool _isGoogleSignInInitialized = false;
    ConfigLookup configLookup_;
};
