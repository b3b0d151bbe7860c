#pragma once

// The signed-in user's purchases by item id: in memory, in "userPurchasesBox" and in
// users/{uid}/purchases/{itemId}. A full fetch fills an empty box, hourly delta fetches keep
// it current, and a local change is merged into Firestore 2 s after its last change.
//
// The box belongs to one user at a time: its owner's uid is kept in "_metaBox", and init
// with another uid empties memory and box and cancels pending saves first.

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

#include "app/models/identity/purchases.h"
#include "app/providers/user/ordered_records.h"
#include "app/providers/user/user_save_scheduler.h"
#include "app/services/box_service.h"
#include "app/services/firestore_service.h"
#include "app/services/sync_targets.h"

class UserPurchasesProvider : public DeltaSyncTarget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultSaveDelay{2000};

    explicit UserPurchasesProvider(kv::BoxStore& store = kv::BoxStore::instance(),
                                   FirestoreService firestore = FirestoreService(),
                                   QObject* parent = nullptr);

    [[nodiscard]] std::optional<QString> uid() const { return uid_; }
    [[nodiscard]] bool isSyncing() const { return fetchingEpoch_ == epoch_; }
    // All records, in insertion order.
    [[nodiscard]] QList<Purchases> purchases() const { return purchasesById_.values(); }
    [[nodiscard]] std::optional<Purchases> purchaseFor(const QString& itemId) const {
        return purchasesById_.value(itemId);
    }

    // Loads the box (after clearing it when it belongs to another user), runs the full
    // fetch when it is empty, sends the records a former run stored but never saved, and
    // then a silent delta fetch when the stamp is an hour old.
    QCoro::Task<> init(QString uid);
    // Reads the whole collection; never fails. A failed read leaves the stamp.
    QCoro::Task<> syncFromFirestore();
    // Never fails; a failed read leaves the stamp.
    QCoro::Task<> deltaSync(bool force = false, bool silent = false) override;

    // Stores a dirty copy (box errors pass on, and the record held before stays), notifies
    // and schedules the save.
    QCoro::Task<> addOrUpdatePurchase(Purchases purchase);

    // A record exists and its status is `complete`.
    [[nodiscard]] bool hasPurchased(const QString& itemId) const;
    [[nodiscard]] QList<Purchases> completedPurchases() const;

    // Empties memory and box and cancels pending saves; the uid stays.
    QCoro::Task<> clearAll();
    // Sends every pending save now and completes when none runs; a save that fails leaves
    // its record dirty, to go at the next init.
    QCoro::Task<> flushSaves() { return saves_.flush(); }

    // The pause between the last change of an item and its save (tests shorten it).
    void setSaveDelay(std::chrono::milliseconds delay) { saves_.setDelay(delay); }

    // "user_purchases_last_sync_<uid>".
    [[nodiscard]] static QString stampName(const QString& uid);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> adoptOwner(QString uid);
    // Builds and stores each document's record; a document that does not read is logged
    // and skipped.
    QCoro::Task<> storeDocuments(QList<QVariantMap> documents, quint64 epoch);
    // Writes the record now held and marks it clean when it is still the one written.
    QCoro::Task<> saveOnce(UserSaveScheduler::Save save);

    BoxService boxes_;
    FirestoreService firestore_;
    std::optional<QString> uid_;
    OrderedRecords<Purchases> purchasesById_;
    // The epoch of the running full fetch; a fetch of a former user does not block the next.
    std::optional<quint64> fetchingEpoch_;
    quint64 epoch_ = 0;  // moves on at clearAll and at a change of owner
    UserSaveScheduler saves_;
};
