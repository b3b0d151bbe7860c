#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

#include "platform/firebase/auth/auth_user.h"

namespace kv::firebase {

// The payload of a JWT as a map; nullopt when the text is no JWT. The signature is not
// checked (the services that receive the token do that).
std::optional<QVariantMap> jwtPayload(const QString& token);

// The token with its times and sign-in provider read from its claims.
IdTokenResult idTokenResultFor(const QString& token);

}  // namespace kv::firebase
