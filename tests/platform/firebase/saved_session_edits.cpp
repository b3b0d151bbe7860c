/*
 * Rewrites a saved session on disk so that its ID token carries a past "exp" while the expiry
 * recorded beside it still lies ahead, and builds a second set of clients whose Authentication
 * calls pass through a relay. The tests edit the file first and restart afterwards, so the new
 * clients start from the stale token.
 */
#include "tests/platform/firebase/saved_session_edits.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <stdexcept>

#include "platform/firebase/auth/session_file.h"
#include "platform/firebase/firebase_plugins.h"

namespace kv::test {

using namespace kv::firebase;

QString expiredCopy(const QString& idToken) {
    QStringList parts = idToken.split(QLatin1Char('.'));
    // split keeps empty parts, so a token with an empty signature ("a.b.") still counts as three.
    if (parts.size() != 3) throw std::runtime_error("not a JWT");
    const auto options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    QJsonObject payload =
        QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), options)).object();
    // The third part is carried over as it is, so a signature there no longer matches the changed
    // payload.
    payload.insert(QStringLiteral("exp"), QDateTime::currentSecsSinceEpoch() - 60);
    parts[1] = QString::fromLatin1(
        QJsonDocument(payload).toJson(QJsonDocument::Compact).toBase64(options));
    return parts.join(QLatin1Char('.'));
}

QString staleSavedSession(const QString& path, bool breakRefreshToken) {
    const SessionFile file(path);
    std::optional<SavedSession> session = file.load();
    if (!session) throw std::runtime_error("no saved session");
    session->idToken = expiredCopy(session->idToken);
    session->idTokenExpiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    if (breakRefreshToken) session->refreshToken = QStringLiteral("not-a-refresh-token");
    file.save(*session);
    return session->idToken;
}

CloudClients::Restart restartThrough(const CloudClients& cloud, const TcpRelay& relay) {
    AuthConfig config = cloud.authConfig();
    config.identityToolkit =
        QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1").arg(relay.host());
    // The relay copies bytes unchanged, so this path reaches the emulator as it stands and is what
    // kRefreshRequest matches.
    config.secureToken =
        QStringLiteral("http://%1/securetoken.googleapis.com/v1").arg(relay.host());
    CloudClients::Restart again;
    again.core = std::make_shared<LocalFirebaseCore>();
    again.auth = std::make_shared<RestAuthentication>(again.core, config);
    again.core->initializeAppNow(cloud.options(), QString::fromUtf8(kDefaultAppName));
    again.db = cloud.firestoreFor(again.auth, again.core);
    return again;
}

}  // namespace kv::test
