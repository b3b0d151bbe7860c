#pragma once

// Ways a remembered sign-in goes stale, made on the saved session of a test's clients: the
// ID token the client still counts as good for an hour is refused by the services while the
// refresh token still works, or the refresh token is refused too. A restart of the local
// cloud does the first (the emulator re-imports its accounts valid only from then on, so
// every earlier ID token is TOKEN_EXPIRED) or, without persistence, the second (the accounts
// are gone); here the ID token's expiry is moved into the past instead, which devcloud
// refuses without asking the emulator (its answers for a token are cached).

#include <QString>

#include "tests/platform/firebase/cloud_clients.h"
#include "tests/platform/firebase/tcp_relay.h"

namespace kv::test {

// `idToken` with its "exp" claim a minute in the past; the rest unchanged.
[[nodiscard]] QString expiredCopy(const QString& idToken);

// Rewrites the session file at `path`: the ID token becomes expiredCopy of itself (still due
// to last an hour in the client's eyes); with `breakRefreshToken` the refresh token becomes
// one the emulator cannot decode. Gives the ID token now saved.
QString staleSavedSession(const QString& path, bool breakRefreshToken = false);

// Another run of the program over `cloud`'s session folder, its Authentication calls passing
// through `relay` (which forwards to the emulator).
[[nodiscard]] CloudClients::Restart restartThrough(const CloudClients& cloud,
                                                   const TcpRelay& relay);

// The line that starts every token refresh the emulator receives.
inline constexpr char kRefreshRequest[] = "POST /securetoken.googleapis.com/v1/token";

}  // namespace kv::test
