/*
 * Reads the claims out of a JWT without checking its signature. jwtPayload() splits, decodes and
 * parses, and gives nullopt at the first step that fails. idTokenResultFor() turns that into an
 * empty claim map, so a malformed token still yields a result, with invalid times and an empty
 * provider.
 */
#include "platform/firebase/auth/jwt_claims.h"

#include "platform/firebase/core/json_read.h"

namespace kv::firebase {

std::optional<QVariantMap> jwtPayload(const QString& token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) return std::nullopt;
    // Strict decoding: a character outside the URL-safe alphabet fails instead of being skipped.
    auto decoded = QByteArray::fromBase64Encoding(
        parts.at(1).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    simdjson::dom::parser parser;
    auto root = json::parse(parser, *decoded);
    if (!root || !root->is_object()) return std::nullopt;
    return json::toVariant(*root).toMap();
}

IdTokenResult idTokenResultFor(const QString& token) {
    IdTokenResult result;
    result.token = token;
    result.claims = jwtPayload(token).value_or(QVariantMap());
    auto time = [&](const char* claim) {
        // A claim of 3600 becomes one hour past the Unix epoch in UTC; a missing one becomes an
        // invalid QDateTime.
        const QVariant seconds = result.claims.value(QLatin1String(claim));
        return seconds.isValid() && seconds.canConvert<qint64>()
                   ? QDateTime::fromSecsSinceEpoch(seconds.toLongLong(), Qt::UTC)
                   : QDateTime();
    };
    result.authTime = time("auth_time");
    result.issuedAtTime = time("iat");
    result.expirationTime = time("exp");
    result.signInProvider = result.claims.value(QStringLiteral("firebase"))
                                .toMap()
                                .value(QStringLiteral("sign_in_provider"))
                                .toString();
    return result;
}

}  // namespace kv::firebase
