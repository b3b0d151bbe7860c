/*
 * Supplies requests with the signed-in user's ID token and reacts when a service refuses it:
 * renew() takes the refused token and offers another, and refused() ends the session when that one
 * fails as well. Each call locks the weak pointer afresh and copes with a client that is gone.
 */
#include "platform/firebase/auth/id_token_bearer.h"

#include "platform/firebase/auth/jwt_claims.h"

namespace kv::firebase {

namespace {

QString userOf(const QString& idToken) {
    const std::optional<QVariantMap> claims = jwtPayload(idToken);
    if (!claims) return {};
    const QString uid = claims->value(QStringLiteral("user_id")).toString();
    return uid.isEmpty() ? claims->value(QStringLiteral("sub")).toString() : uid;
}

}  // namespace

QCoro::Task<QString> IdTokenBearer::token() {
    auto auth = auth_.lock();
    if (!auth || !auth->currentUser()) co_return QString();
    co_return co_await auth->getIdToken(false);
}

QCoro::Task<std::optional<QString>> IdTokenBearer::renew(QString rejected) {
    auto auth = auth_.lock();
    const std::optional<AuthUser> user = auth ? auth->currentUser() : std::nullopt;
    if (!user || user->uid != userOf(rejected)) co_return std::nullopt;
    // Another request that was refused the same token may have renewed it already.
    const QString current = co_await auth->getIdToken(false);
    // With A refused, a current token B is returned without another refresh; if it is still A, a
    // refresh is forced.
    if (current != rejected) co_return current;
    co_return co_await auth->getIdToken(true);
}

void IdTokenBearer::refused(QString renewed) {
    if (auto auth = auth_.lock()) auth->expireSession(renewed);
}

}  // namespace kv::firebase
