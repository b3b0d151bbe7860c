#pragma once

// The signed-in user's profile record: cached in "userBox" under "currentUser", read from
// users/{uid}, re-read whenever the network comes back, changed locally only by the
// premium upgrade. Lives as long as the app, on the UI thread.

#include <QCoroTask>
#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/identity/users.h"
#include "app/services/box_service.h"
#include "app/services/firestore_service.h"
#include "app/services/sync_targets.h"
#include "platform/connectivity/connectivity_monitor.h"
#include "platform/firebase/auth/authentication.h"

class UserProvider : public UserSyncTarget {
    Q_OBJECT

public:
    // The monitor and the auth client default to the registered plugins (looked up when
    // first needed; a missing one is logged and its part skipped).
    explicit UserProvider(kv::BoxStore& store = kv::BoxStore::instance(),
                          FirestoreService firestore = FirestoreService(),
                          std::shared_ptr<kv::ConnectivityMonitor> connectivity = nullptr,
                          std::shared_ptr<kv::firebase::Authentication> auth = nullptr,
                          QObject* parent = nullptr);
    ~UserProvider() override;

    [[nodiscard]] std::optional<Users> currentUser() const { return currentUser_; }

    // Loads the cached record (a record of another uid than the signed-in user counts as
    // absent) and starts the connectivity listener. Box errors pass on.
    QCoro::Task<> init();

    // Re-reads users/{uid}; gives the record now held. Notifies once at the end, always.
    QCoro::Task<std::optional<Users>> syncUser(QString uid) override;

    // Stores and announces `user` unless it equals the current record in every field.
    QCoro::Task<> setUser(Users user);

    // The cached record at once when it has this uid (a re-read runs in the background);
    // otherwise the result of syncUser.
    QCoro::Task<std::optional<Users>> resolveUser(QString uid);

    QCoro::Task<> clearUser();

    // Nothing without a current user. Stores a dirty copy with the given fields, then saves
    // it to Firestore in the background.
    QCoro::Task<> updateUser(std::optional<bool> isPremium = std::nullopt,
                             std::optional<QDateTime> premiumExpiry = std::nullopt,
                             std::optional<QString> profileUrl = std::nullopt);

    // Premium for 30 days from now, in the box and in users/{uid}. Never fails on the
    // Firestore write (logged).
    QCoro::Task<> upgradeToPremium();

    // Stops the connectivity listener.
    void dispose();

    // Two records are equal when all their fields are (the records define no equality).
    [[nodiscard]] static bool sameUser(const Users& a, const Users& b);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> saveToFirestore();
    // Deletes the stored record and compacts the box, so no file keeps it.
    QCoro::Task<> dropStoredUser();
    // Never throws (a failure is logged).
    QCoro::Task<> compactUserBox();
    void onConnectivityChanged(const kv::ConnectionKinds& kinds);
    kv::firebase::Authentication* auth();

    BoxService boxes_;
    FirestoreService firestore_;
    std::shared_ptr<kv::ConnectivityMonitor> connectivity_;
    std::shared_ptr<kv::firebase::Authentication> auth_;
    std::optional<Users> currentUser_;
    // Counts clearUser() calls: a read that a clear overtook belongs to the session that ended.
    quint64 clears_ = 0;
    QMetaObject::Connection connectivityConnection_;
};
