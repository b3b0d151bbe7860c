/*
 * Turns a failed authentication exchange into an AuthException with a Firebase client code.
 * authError() first separates an unanswered request from an answered one, then pulls the error
 * name out of the JSON body and hands it to authErrorForName(), which looks it up in a fixed
 * table. What cannot be matched comes out as "unknown" with the best text at hand. The exception
 * is returned, not thrown, so throwing is left to the caller.
 */
#include "platform/firebase/auth/auth_errors.h"

#include <QHash>

#include "platform/firebase/core/json_read.h"

namespace kv::firebase {

namespace {

// The two texts an AuthException is built from. Both point at string literals, so copies of a
// Known stay valid without owning anything.
struct Known {
    const char* code;
    const char* message;
};

const QHash<QString, Known>& knownErrors() {
    // Keyed by the server's name, matched exactly and with case. Several names may share one code,
    // as EMAIL_NOT_FOUND and USER_NOT_FOUND both give user-not-found. Built on first use and not
    // changed afterwards, so iterators into it stay valid.
    static const QHash<QString, Known> table{
        {QStringLiteral("EMAIL_NOT_FOUND"),
         {"user-not-found",
          "There is no user record corresponding to this identifier. The user may have been "
          "deleted."}},
        {QStringLiteral("USER_NOT_FOUND"),
         {"user-not-found",
          "There is no user record corresponding to this identifier. The user may have been "
          "deleted."}},
        {QStringLiteral("INVALID_PASSWORD"),
         {"wrong-password", "The password is invalid or the user does not have a password."}},
        {QStringLiteral("INVALID_LOGIN_CREDENTIALS"),
         {"invalid-credential",
          "The supplied auth credential is incorrect, malformed or has expired."}},
        {QStringLiteral("INVALID_IDP_RESPONSE"),
         {"invalid-credential",
          "The supplied auth credential is incorrect, malformed or has expired."}},
        {QStringLiteral("EMAIL_EXISTS"),
         {"email-already-in-use", "The email address is already in use by another account."}},
        {QStringLiteral("WEAK_PASSWORD"),
         {"weak-password", "The password must be 6 characters long or more."}},
        {QStringLiteral("INVALID_EMAIL"),
         {"invalid-email", "The email address is badly formatted."}},
        {QStringLiteral("MISSING_EMAIL"), {"missing-email", "An email address must be provided."}},
        {QStringLiteral("MISSING_PASSWORD"),
         {"missing-password", "A non-empty password must be provided."}},
        {QStringLiteral("USER_DISABLED"),
         {"user-disabled", "The user account has been disabled by an administrator."}},
        {QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"),
         {"too-many-requests",
          "We have blocked all requests from this device due to unusual activity. Try again "
          "later."}},
        {QStringLiteral("OPERATION_NOT_ALLOWED"),
         {"operation-not-allowed",
          "The given sign-in provider is disabled for this Firebase project."}},
        {QStringLiteral("PASSWORD_LOGIN_DISABLED"),
         {"operation-not-allowed",
          "The given sign-in provider is disabled for this Firebase project."}},
        {QStringLiteral("TOKEN_EXPIRED"),
         {"user-token-expired",
          "The user's credential is no longer valid. The user must sign in again."}},
        {QStringLiteral("INVALID_ID_TOKEN"),
         {"invalid-user-token",
          "This user's credential isn't valid for this project. The user must sign in again."}},
        {QStringLiteral("INVALID_REFRESH_TOKEN"),
         {"invalid-user-token",
          "This user's credential isn't valid for this project. The user must sign in again."}},
        {QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"),
         {"requires-recent-login",
          "This operation is sensitive and requires recent authentication."}},
        {QStringLiteral("INVALID_API_KEY"),
         {"invalid-api-key",
          "Your API key is invalid, please check you have copied it correctly."}},
        {QStringLiteral("QUOTA_EXCEEDED"),
         {"quota-exceeded", "The project's quota for this operation has been exceeded."}},
        {QStringLiteral("EXPIRED_OOB_CODE"),
         {"expired-action-code", "The action code has expired."}},
        {QStringLiteral("INVALID_OOB_CODE"),
         {"invalid-action-code",
          "The action code is invalid. This can happen if the code is malformed, expired, or has "
          "already been used."}},
    };
    return table;
}

}  // namespace

AuthException authErrorForName(const QString& serverMessage) {
    // "WEAK_PASSWORD : Password should be at least 6 characters": a name, then details.
    const QString name = serverMessage.section(QLatin1Char(':'), 0, 0).trimmed();
    // Takes everything after the first colon, further colons included; without a colon it is
    // empty.
    const QString detail = serverMessage.section(QLatin1Char(':'), 1).trimmed();
    // This error comes as a sentence rather than a name, so the table lookup below would miss it.
    if (name.startsWith(QLatin1String("API key not valid"))) {
        // The const operator[] returns a copy, whose life the reference extends. A key absent from
        // the table would give null pointers here, so the literal must match an entry.
        const Known& known = knownErrors()[QStringLiteral("INVALID_API_KEY")];
        return AuthException(QString::fromLatin1(known.code), QString::fromLatin1(known.message));
    }
    auto found = knownErrors().constFind(name);
    if (found == knownErrors().constEnd()) {
        // Keeps the whole server message, so an unlisted name still reaches the caller:
        // INVALID_GRANT gives the code unknown with INVALID_GRANT as its message.
        return AuthException(
            QStringLiteral("unknown"),
            serverMessage.isEmpty() ? QStringLiteral("An unknown error occurred.") : serverMessage);
    }
    // The server's detail replaces the table's message, while the code still comes from the table.
    return AuthException(QString::fromLatin1(found->code),
                         detail.isEmpty() ? QString::fromLatin1(found->message) : detail);
}

AuthException authError(const HttpResponse& response) {
    if (!response.answered()) {
        return AuthException(
            QStringLiteral("network-request-failed"),
            QStringLiteral("A network error (such as timeout, interrupted connection or "
                           "unreachable host) has occurred."));
    }
    simdjson::dom::parser parser;
    if (auto root = json::parse(parser, response.body)) {
        if (auto error = json::member(*root, "error")) {
            // get() returns an error code, zero on success, so the branch below is taken when
            // error is a plain string.
            std::string_view text;
            // The secure-token service may answer {"error": "invalid_grant", ...} as well.
            if (!error->get_string().get(text))
                return authErrorForName(json::toQString(text).toUpper());
            // The usual form is an object: {"error": {"message": "EMAIL_EXISTS"}} gives
            // email-already-in-use.
            return authErrorForName(json::text(*error, "message"));
        }
    }
    // Reached when the body does not parse or has no error member; the status is then all there is
    // to report, as in HTTP 502.
    return AuthException(QStringLiteral("unknown"), QStringLiteral("HTTP %1").arg(response.status));
}

}  // namespace kv::firebase
