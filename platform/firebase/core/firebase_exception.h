#pragma once

#include <QString>
#include <stdexcept>

namespace kv::firebase {

// An error of a Firebase service, named the way Firebase names them: a plugin
// ("core", "firebase_auth", "cloud_firestore") and a code ("user-not-found",
// "permission-denied", ...). what() reads "[plugin/code] message".
class FirebaseException : public std::runtime_error {
public:
    FirebaseException(QString plugin, QString code, QString message);

    const QString& plugin() const { return plugin_; }
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }

private:
    QString plugin_;
    QString code_;
    QString message_;
};

// Errors of Firebase Authentication carry the plugin "firebase_auth".
class AuthException : public FirebaseException {
public:
    AuthException(QString code, QString message);
};

// Errors of Cloud Firestore carry the plugin "cloud_firestore".
class FirestoreException : public FirebaseException {
public:
    FirestoreException(QString code, QString message);
};

}  // namespace kv::firebase
