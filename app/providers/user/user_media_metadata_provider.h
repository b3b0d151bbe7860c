#pragma once

// The signed-in user's viewing state per media id: in memory, in "userMediaMetadataBox"
// and in users/{uid}/media_metadata/{mediaId}; box, fetches and saves as UserRecordHolder
// keeps them. Position reports are merged into Firestore 2 s after the last one of a burst;
// watch-list and download toggles at once. After a failed full fetch nothing is stored,
// stamped or notified; an empty or failed delta read leaves the stamp and notifies nobody.

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

#include "app/models/identity/media_metadata.h"
#include "app/providers/user/user_record_holder.h"

class UserMediaMetadataProvider : public UserRecordHolder<MediaMetadata> {
    Q_OBJECT

public:
    // Above this share of the duration an item counts as finished.
    static constexpr double kFinishedShare = 0.95;

    explicit UserMediaMetadataProvider(kv::BoxStore& store = kv::BoxStore::instance(),
                                       FirestoreService firestore = FirestoreService(),
                                       QObject* parent = nullptr);

    // All records, in insertion order.
    [[nodiscard]] QList<MediaMetadata> allMetadata() const { return records_.values(); }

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
        return records_.value(mediaId);
    }
    [[nodiscard]] bool contains(const QString& mediaId) const { return records_.contains(mediaId); }
    // In progress (0 < progress < 1) and viewed at some time; latest viewed first.
    [[nodiscard]] QList<MediaMetadata> continueWatching() const;

    // "media_metadata_last_sync_<uid>".
    [[nodiscard]] static QString stampName(const QString& uid);
    // The type a document's "itemType" names (a text or an enumeration value, exact case);
    // unknownMedia otherwise.
    [[nodiscard]] static MediaItemType itemTypeOf(const QVariant& value);

private:
    enum class Flag { watchList, download };

    QCoro::Task<> toggle(QString mediaId, MediaItemType itemType, Flag flag);
    QCoro::Task<> store(MediaMetadata record);

    [[nodiscard]] QString idOf(const MediaMetadata& record) const override { return record.id; }
    [[nodiscard]] std::optional<MediaMetadata> recordOf(const QVariantMap& document,
                                                        Fetch fetch) const override;
    [[nodiscard]] bool sameRecord(const MediaMetadata& a, const MediaMetadata& b) const override;
    void logLoaded(const MediaMetadata& record) override;
    void logStep(Step step, qint64 count) override;
};
