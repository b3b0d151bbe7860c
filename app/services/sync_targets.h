#pragma once

// The holders a push message can ask to re-read their part of the user's data. The user
// holders implement these; the push dispatcher only needs the calls. QObjects so that the
// process-wide sync holds them weakly: a message that arrives or resumes after its holder
// is gone skips the call instead of reaching freed memory.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

#include "app/models/identity/users.h"

// A holder with a delta fetch of its Firestore subcollection.
class DeltaSyncTarget : public QObject {
    Q_OBJECT

public:
    explicit DeltaSyncTarget(QObject* parent = nullptr) : QObject(parent) {}
    ~DeltaSyncTarget() override = default;
    // Fetches what changed since the holder's stamp; `force` ignores the stamp's age.
    // Never fails (errors are logged).
    virtual QCoro::Task<> deltaSync(bool force = false, bool silent = false) = 0;
};

// The holder of the signed-in user's profile record.
class UserSyncTarget : public QObject {
    Q_OBJECT

public:
    explicit UserSyncTarget(QObject* parent = nullptr) : QObject(parent) {}
    ~UserSyncTarget() override = default;
    // Re-reads users/{uid}; gives the record now held (possibly none). Never fails.
    virtual QCoro::Task<std::optional<Users>> syncUser(QString uid) = 0;
};
