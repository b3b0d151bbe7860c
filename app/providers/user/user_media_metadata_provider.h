#pragma once

// The signed-in user's viewing state per media id: in memory, in "userMediaMetadataBox"
// and in users/{uid}/media_metadata/{mediaId}. Position reports are merged into Firestore
// 2 s after the last one of a burst; watch-list and download toggles at once.
//
// The box belongs to one user at a time, as for the purchases holder.

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <chrono>
#include <optional>

#include "app/models/identity/media_metadata.h"
#include "app/providers/user/ordered_records.h"
#include "app/providers/user/user_save_scheduler.h"
#include "app/services/box_service.h"
#include "app/services/firestore_service.h"
#include "app/services/sync_targets.h"

class UserMediaMetadataProvider : public DeltaSyncTarget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultSaveDelay{2000};
    // Above this share of the duration an item counts as finished.
    static constexpr double kFinishedShare = 0.95;

    explicit UserMediaMetadataProvider(kv::BoxStore& store = kv::BoxStore::instance(),
                                       FirestoreService firestore = FirestoreService(),
                                       QObject* parent = nullptr);

    [[nodiscard]] std::optional<QString> uid() const { return uid_; }
    [[nodiscard]] bool isSyncing() const { return fetchingEpoch_ == epoch_; }
    // All records, in insertion order.
    [[nodiscard]] QList<MediaMetadata> allMetadata() const { return metadataById_.values(); }

    // As the purchases holder's: the box, the full fetch when it is empty, the records a
    // former run never saved sent, then the silent delta fetch when it is due.
    QCoro::Task<> init(QString uid);
    // Never fails; after a failed read nothing is stored, stamped or notified.
    QCoro::Task<> syncFromFirestore();
    // Never fails; an empty or failed read leaves the stamp and notifies nobody.
    QCoro::Task<> deltaSync(bool force = false, bool silent = false) override;

    // The player's report. A duration of 0 or less is ignored; above 95% the item counts as
    // finished (position and progress 0). An existing record keeps its item type. Box
    // errors pass on.
    QCoro::Task<> updatePlaybackPosition(MediaItemType itemType, QString mediaId, qint64 positionMs,
                                         qint64 durationMs);
    // Invert the flag (a new record has it set) and save at once in the background.
    QCoro::Task<> toggleWatchlist(QString mediaId, MediaItemType itemType);
    QCoro::Task<> toggleDownload(QString mediaId, MediaItemType itemType);

    [[nodiscard]] bool isInWatchlist(const QString& mediaId) const;
    [[nodiscard]] bool isInDownloads(const QString& mediaId) const;
    [[nodiscard]] std::optional<MediaMetadata> getById(const QString& mediaId) const {
        return metadataById_.value(mediaId);
    }
    [[nodiscard]] bool contains(const QString& mediaId) const {
        return metadataById_.contains(mediaId);
    }
    // In progress (0 < progress < 1) and viewed at some time; latest viewed first.
    [[nodiscard]] QList<MediaMetadata> continueWatching() const;

    // Empties memory and box and cancels pending saves; the uid stays.
    QCoro::Task<> clearAll();
    // Sends every pending save now and completes when none runs; a save that fails leaves
    // its record dirty, to go at the next init.
    QCoro::Task<> flushSaves() { return saves_.flush(); }

    void setSaveDelay(std::chrono::milliseconds delay) { saves_.setDelay(delay); }

    // "media_metadata_last_sync_<uid>".
    [[nodiscard]] static QString stampName(const QString& uid);
    // The type a document's "itemType" names (a text or an enumeration value, exact case);
    // unknownMedia otherwise.
    [[nodiscard]] static MediaItemType itemTypeOf(const QVariant& value);

Q_SIGNALS:
    void changed();

private:
    enum class Flag { watchList, download };

    QCoro::Task<> adoptOwner(QString uid);
    QCoro::Task<> toggle(QString mediaId, MediaItemType itemType, Flag flag);
    QCoro::Task<> store(MediaMetadata record);
    // Writes the record now held and marks it clean when it is still the one written.
    QCoro::Task<> saveOnce(UserSaveScheduler::Save save);

    BoxService boxes_;
    FirestoreService firestore_;
    std::optional<QString> uid_;
    OrderedRecords<MediaMetadata> metadataById_;
    // The epoch of the running full fetch; a fetch of a former user does not block the next.
    std::optional<quint64> fetchingEpoch_;
    quint64 epoch_ = 0;  // moves on at clearAll and at a change of owner
    UserSaveScheduler saves_;
};
