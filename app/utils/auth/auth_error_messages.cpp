/*
 * Turns authentication error codes into sentences for the user through two separate lookup tables,
 * one for login and one for sign-up, each with its own fallback.
 */
#include "app/utils/auth/auth_error_messages.h"

#include <QHash>

namespace AuthErrorMessages {

QString _getFriendlyErrorMessage(const QString& code) {
    // Built once, on the first call. Keys are matched exactly and carry no prefix, so
    // "auth/wrong-password" would get the fallback text.
    static const QHash<QString, QString> messages = {
        {QStringLiteral("user-not-found"),
         QStringLiteral("No account found with this email. Please sign up first.")},
        {QStringLiteral("wrong-password"), QStringLiteral("Incorrect password. Please try again.")},
        {QStringLiteral("invalid-email"), QStringLiteral("Please enter a valid email address.")},
        {QStringLiteral("user-disabled"),
         QStringLiteral("This account has been disabled. Contact support for help.")},
        {QStringLiteral("too-many-requests"),
         QStringLiteral("Too many failed attempts. Please try again later.")},
        {QStringLiteral("network-request-failed"),
         QStringLiteral("Network error. Please check your connection.")},
        {QStringLiteral("invalid-credential"),
         QStringLiteral("Invalid credentials. Please check your email and password.")},
    };
    return messages.value(code, QStringLiteral("Login failed. Please try again."));
}

QString signupErrorMessage(const QString& code) {
    // Kept apart from the login table: "wrong-password" gets the sign-up fallback here, while
    // "invalid-email" reads the same in both and has to be changed in both.
    static const QHash<QString, QString> messages = {
        {QStringLiteral("email-already-in-use"),
         QStringLiteral("That email is already linked to an account.")},
        {QStringLiteral("weak-password"), QStringLiteral("Your password is too weak.")},
        {QStringLiteral("invalid-email"), QStringLiteral("Please enter a valid email address.")},
    };
    return messages.value(code, QStringLiteral("Signup failed. Please try again."));
}

}  // namespace AuthErrorMessages
