#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace kv::firebase {

// The signed-in user of Firebase Authentication, as last known to this client.
struct AuthUser {
    QString uid;
    QString email;
    QString displayName;  // empty when none was set
    QString photoUrl;
    QString phoneNumber;
    bool emailVerified = false;
    QDateTime creationTime;  // UTC; invalid when unknown
    QDateTime lastSignInTime;

    bool operator==(const AuthUser&) const = default;
};

// An ID token with what its payload says. The claims are read from the token, not
// verified: the services that receive the token verify it.
struct IdTokenResult {
    QString token;
    QVariantMap claims;
    QDateTime authTime;
    QDateTime issuedAtTime;
    QDateTime expirationTime;
    QString signInProvider;
};

}  // namespace kv::firebase
