#pragma once

// The holders a push message can ask to re-read their part of the user's data. The user
// holders implement these; the push dispatcher only needs the calls.

#include <QCoroTask>
#include <QString>
#include <optional>

#include "app/models/identity/users.h"

// A holder with a delta fetch of its Firestore subcollection.
class DeltaSyncTarget {
public:
    virtual ~DeltaSyncTarget() = default;
    // Fetches what changed since the holder's stamp; `force` ignores the stamp's age.
    // Never fails (errors are logged).
    virtual QCoro::Task<> deltaSync(bool force = false, bool silent = false) = 0;
};

// The holder of the signed-in user's profile record.
class UserSyncTarget {
public:
    virtual ~UserSyncTarget() = default;
    // Re-reads users/{uid}; gives the record now held (possibly none). Never fails.
    virtual QCoro::Task<std::optional<Users>> syncUser(QString uid) = 0;
};
