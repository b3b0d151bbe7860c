#pragma once

// What the per-user record holders (purchases, viewing metadata) share: records by id in
// memory, in one box and in users/{uid}/<collection>/{id}. A full fetch fills an empty box,
// hourly delta fetches keep it current, and a local change is merged into Firestore through
// the holder's UserSaveScheduler.
//
// The box belongs to one user at a time: its owner's uid is kept in "_metaBox", and init
// with another uid empties memory and box and cancels pending saves first.

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <exception>
#include <optional>

#include "app/providers/user/ordered_records.h"
#include "app/providers/user/user_box_owner.h"
#include "app/providers/user/user_save_scheduler.h"
#include "app/services/box_service.h"
#include "app/services/firestore_service.h"
#include "app/services/sync_targets.h"
#include "platform/async/async.h"
#include "platform/log/log.h"

// The signal of UserRecordHolder, which as a template cannot declare one.
class UserRecordHolderBase : public DeltaSyncTarget {
    Q_OBJECT

public:
    using DeltaSyncTarget::DeltaSyncTarget;

Q_SIGNALS:
    void changed();
};

// `Record` has a public `isDirty`, `toMap()`, and a box codec.
template <typename Record>
class UserRecordHolder : public UserRecordHolderBase {
public:
    static constexpr std::chrono::milliseconds kDefaultSaveDelay{2000};

    [[nodiscard]] std::optional<QString> uid() const { return uid_; }
    [[nodiscard]] bool isSyncing() const { return fetchingEpoch_ == epoch_; }

    // Loads the box (after clearing it when it belongs to another user), runs the full
    // fetch when it is empty, sends the records a former run stored but never saved, and
    // then a silent delta fetch when the stamp is an hour old.
    QCoro::Task<> init(QString uid);
    // Reads the whole collection; never fails. A failed read stores and stamps nothing.
    QCoro::Task<> syncFromFirestore();
    // Never fails; a failed read leaves the stamp.
    QCoro::Task<> deltaSync(bool force = false, bool silent = false) override;

    // Empties memory and box and cancels pending saves; the uid stays.
    QCoro::Task<> clearAll();
    // Sends every pending save now and completes when none runs; a save that fails leaves
    // its record dirty, to go at the next init.
    QCoro::Task<> flushSaves() { return saves_.flush(); }

    // The pause between the last change of an item and its save (tests shorten it).
    void setSaveDelay(std::chrono::milliseconds delay) { saves_.setDelay(delay); }

protected:
    // What one holder is, and where it differs from the other besides its hooks.
    struct Setup {
        QString name;  // the holder's class name, in log lines and task labels
        QString box;
        QString collection;  // below users/{uid}/
        // Every end of a full fetch notifies, a failed one too, once isSyncing() no longer
        // holds; otherwise only a stored read notifies, while isSyncing() still holds.
        bool notifyEveryFullFetchEnd = false;
        // A delta read that finds nothing moves the stamp and notifies.
        bool stampEmptyDelta = false;
        // A delta read goes into memory whole before its first record is stored; otherwise
        // each record goes to memory and box in turn.
        bool takeDeltaWhole = false;
        // The holder's keys in "_metaBox": its owner's uid, and its stamp per user.
        QString ownerKey;
        QString (*stampName)(const QString& uid) = nullptr;
    };
    enum class Fetch { full, delta };
    // What a holder may log along a fetch; the count is hours, documents or records.
    enum class Step { fullRead, deltaAge, deltaSkipped, deltaRead, deltaStored };

    UserRecordHolder(kv::BoxStore& store, FirestoreService firestore, Setup setup, QObject* parent)
        : UserRecordHolderBase(parent),
          setup_(std::move(setup)),
          boxes_(store),
          firestore_(std::move(firestore)),
          saves_(setup_.name + QStringLiteral(" save"), kDefaultSaveDelay,
                 [this](UserSaveScheduler::Save save) { return saveOnce(std::move(save)); }) {}

    [[nodiscard]] virtual QString idOf(const Record& record) const = 0;
    // A fetched document's record, in sync with the server whatever flag the writer left in
    // it; nullopt skips the document (the hook logs why).
    [[nodiscard]] virtual std::optional<Record> recordOf(const QVariantMap& document,
                                                         Fetch fetch) const = 0;
    [[nodiscard]] virtual QVariantMap documentOf(const Record& record) const {
        return record.toMap();
    }
    [[nodiscard]] virtual bool sameRecord(const Record& a, const Record& b) const = 0;
    virtual void logLoaded(const Record& record) { Q_UNUSED(record); }
    virtual void logStep(Step step, qint64 count) {
        Q_UNUSED(step);
        Q_UNUSED(count);
    }

    [[nodiscard]] QString collectionPath(const QString& uid) const {
        return QStringLiteral("users/") + uid + QLatin1Char('/') + setup_.collection;
    }

    const Setup setup_;
    BoxService boxes_;
    FirestoreService firestore_;
    std::optional<QString> uid_;
    OrderedRecords<Record> records_;
    // The epoch of the running full fetch; a fetch of a former user does not block the next.
    std::optional<quint64> fetchingEpoch_;
    quint64 epoch_ = 0;  // moves on at clearAll and at a change of owner
    UserSaveScheduler saves_;

private:
    QCoro::Task<> adoptOwner(QString uid);
    // Empties memory and box, drops pending saves and moves the epoch on.
    QCoro::Task<> forgetAll();
    // Builds and stores each document's record; stops when the epoch moves on.
    QCoro::Task<> storeDocuments(QList<QVariantMap> documents, quint64 epoch, Fetch fetch);
    // Writes the record now held and marks it clean when it is still the one written.
    QCoro::Task<> saveOnce(UserSaveScheduler::Save save);
};

template <typename Record>
QCoro::Task<> UserRecordHolder<Record>::adoptOwner(QString uid) {
    QPointer<UserRecordHolder> self(this);
    auto ownedTask = userdata::isOwnedBy(boxes_, setup_.ownerKey, uid);
    const bool owned = co_await std::move(ownedTask);
    if (!self || owned) co_return;
    // Whatever is held belongs to someone else (or to nobody known): it goes, with the
    // saves still pending for it.
    auto forgetTask = forgetAll();
    co_await std::move(forgetTask);
    if (!self) co_return;
    auto recordTask = userdata::recordOwner(boxes_, setup_.ownerKey, uid);
    co_await std::move(recordTask);
}

template <typename Record>
QCoro::Task<> UserRecordHolder<Record>::init(QString uid) {
    QPointer<UserRecordHolder> self(this);
    uid_ = uid;
    saves_.setOwner(uid);
    auto adoptTask = adoptOwner(uid);
    co_await std::move(adoptTask);
    if (!self) co_return;

    auto readTask = boxes_.getAll<Record>(setup_.box);
    const QList<Record> stored = co_await std::move(readTask);
    if (!self) co_return;
    QStringList unsaved;
    for (const Record& record : stored) {
        logLoaded(record);
        records_.insert(idOf(record), record);
        if (record.isDirty) unsaved.append(idOf(record));
    }

    if (records_.isEmpty()) {
        auto fetchTask = syncFromFirestore();
        co_await std::move(fetchTask);
        if (!self) co_return;
    }

    auto stampTask = boxes_.getLastSync(setup_.stampName(uid));
    const QDateTime stamp = co_await std::move(stampTask);
    if (!self) co_return;
    const bool fetchDelta = userdata::wholeHoursSince(stamp) > 0;
    if (!unsaved.isEmpty() || fetchDelta)
        kv::detach(setup_.name + QStringLiteral(".deltaSync"),
                   userdata::sendUnsavedThenFetch(this, saves_, std::move(unsaved), fetchDelta));
    emit changed();
}

template <typename Record>
QCoro::Task<> UserRecordHolder<Record>::storeDocuments(QList<QVariantMap> documents, quint64 epoch,
                                                       Fetch fetch) {
    QPointer<UserRecordHolder> self(this);
    if (fetch == Fetch::delta && setup_.takeDeltaWhole) {
        QList<Record> records;
        for (const QVariantMap& document : documents) {
            if (std::optional<Record> record = recordOf(document, fetch))
                records.append(std::move(*record));
        }
        // The server's state wins over unsaved local changes of the same item.
        for (const Record& record : records) records_.insert(idOf(record), record);
        for (const Record& record : records) {
            auto putTask = boxes_.put<Record>(setup_.box, idOf(record), record);
            co_await std::move(putTask);
            if (!self || epoch != epoch_) co_return;
        }
        co_return;
    }
    for (const QVariantMap& document : documents) {
        const std::optional<Record> record = recordOf(document, fetch);
        if (!record) continue;
        records_.insert(idOf(*record), *record);
        auto putTask = boxes_.put<Record>(setup_.box, idOf(*record), *record);
        co_await std::move(putTask);
        if (!self || epoch != epoch_) co_return;
    }
}

template <typename Record>
QCoro::Task<> UserRecordHolder<Record>::syncFromFirestore() {
    if (!uid_ || isSyncing()) co_return;
    QPointer<UserRecordHolder> self(this);
    const QString uid = *uid_;
    const quint64 epoch = epoch_;
    fetchingEpoch_ = epoch;
    try {
        auto readTask = firestore_.fetchCollectionTimedOrThrow(collectionPath(uid));
        FirestoreService::TimedDocuments read = co_await std::move(readTask);
        if (!self) co_return;
        logStep(Step::fullRead, read.documents.size());
        if (epoch == epoch_) {
            auto storeTask = storeDocuments(std::move(read.documents), epoch, Fetch::full);
            co_await std::move(storeTask);
            if (!self) co_return;
        }
        if (epoch == epoch_) {
            // The stamp is the server's time of the read, never this device's clock, which
            // may run ahead and skip the changes made in between.
            if (read.serverTime.isValid()) {
                auto stampTask = boxes_.setLastSync(setup_.stampName(uid), read.serverTime);
                co_await std::move(stampTask);
                if (!self) co_return;
            }
            if (!setup_.notifyEveryFullFetchEnd) emit changed();
        }
    } catch (const std::exception& error) {
        if (!self) co_return;
        kv::log(QStringLiteral("%1: full fetch failed: %2")
                    .arg(setup_.name, QString::fromUtf8(error.what())));
    }
    if (fetchingEpoch_ == epoch) fetchingEpoch_.reset();
    if (setup_.notifyEveryFullFetchEnd) emit changed();
}

template <typename Record>
QCoro::Task<> UserRecordHolder<Record>::deltaSync(bool force, bool silent) {
    if (!uid_) co_return;
    QPointer<UserRecordHolder> self(this);
    const QString uid = *uid_;
    const quint64 epoch = epoch_;
    try {
        auto stampTask = boxes_.getLastSync(setup_.stampName(uid));
        const QDateTime stamp = co_await std::move(stampTask);
        if (!self) co_return;
        const qint64 hours = userdata::wholeHoursSince(stamp);
        logStep(Step::deltaAge, hours);
        if (!force && hours <= 0) {
            logStep(Step::deltaSkipped, hours);
            co_return;
        }

        auto readTask = firestore_.fetchUpdatedCollectionTimedOrThrow(collectionPath(uid), stamp);
        FirestoreService::TimedDocuments read = co_await std::move(readTask);
        if (!self || epoch != epoch_) co_return;
        logStep(Step::deltaRead, read.documents.size());
        if (read.documents.isEmpty() && !setup_.stampEmptyDelta) co_return;
        auto storeTask = storeDocuments(std::move(read.documents), epoch, Fetch::delta);
        co_await std::move(storeTask);
        if (!self || epoch != epoch_) co_return;
        if (read.serverTime.isValid()) {
            auto writeStampTask = boxes_.setLastSync(setup_.stampName(uid), read.serverTime);
            co_await std::move(writeStampTask);
            if (!self) co_return;
        }
        if (!silent) emit changed();
        logStep(Step::deltaStored, records_.size());
    } catch (const std::exception& error) {
        if (!self) co_return;
        kv::log(QStringLiteral("%1: delta fetch failed: %2")
                    .arg(setup_.name, QString::fromUtf8(error.what())));
    }
}

template <typename Record>
QCoro::Task<> UserRecordHolder<Record>::saveOnce(UserSaveScheduler::Save save) {
    const QString id = save.id;
    const std::optional<Record> record = records_.value(id);
    if (!record) co_return;
    QPointer<UserRecordHolder> self(this);
    try {
        auto writeTask = firestore_.setDocument(collectionPath(save.uid), documentOf(*record), id);
        co_await std::move(writeTask);
        if (!self || !saves_.isLive(save) || !record->isDirty) co_return;
        // Only the record that was written is marked clean; a newer change stays dirty.
        const std::optional<Record> now = records_.value(id);
        if (!now || !sameRecord(*now, *record)) co_return;
        Record clean = *record;
        clean.isDirty = false;
        records_.insert(id, clean);
        auto putTask = boxes_.put<Record>(setup_.box, id, clean);
        co_await std::move(putTask);
    } catch (...) {
        // The record stays dirty; its next change saves it again.
    }
}

template <typename Record>
QCoro::Task<> UserRecordHolder<Record>::clearAll() {
    QPointer<UserRecordHolder> self(this);
    auto forgetTask = forgetAll();
    co_await std::move(forgetTask);
    if (!self) co_return;
    emit changed();
}

template <typename Record>
QCoro::Task<> UserRecordHolder<Record>::forgetAll() {
    records_.clear();
    saves_.cancel();
    ++epoch_;
    auto clearTask = boxes_.clearBox<Record>(setup_.box);
    co_await std::move(clearTask);
}
