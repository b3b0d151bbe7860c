/*
 * Builds the Firebase exceptions, where the two derived classes only fix the plugin name. An
 * AuthException with code "no-current-user" has a what() that starts with
 * "[firebase_auth/no-current-user]".
 */
#include "platform/firebase/core/firebase_exception.h"

namespace kv::firebase {

namespace {
std::string describe(const QString& plugin, const QString& code, const QString& message) {
    return QStringLiteral("[%1/%2] %3").arg(plugin, code, message).toStdString();
}
}  // namespace

// The base class is initialised first, so describe reads the three strings before they are moved
// into the members.
FirebaseException::FirebaseException(QString plugin, QString code, QString message)
    : std::runtime_error(describe(plugin, code, message)),
      plugin_(std::move(plugin)),
      code_(std::move(code)),
      message_(std::move(message)) {}

AuthException::AuthException(QString code, QString message)
    : FirebaseException(QStringLiteral("firebase_auth"), std::move(code), std::move(message)) {}

FirestoreException::FirestoreException(QString code, QString message)
    : FirebaseException(QStringLiteral("cloud_firestore"), std::move(code), std::move(message)) {}

}  // namespace kv::firebase
