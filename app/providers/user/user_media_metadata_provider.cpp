#include "app/providers/user/user_media_metadata_provider.h"

#include <QPointer>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "app/models/map_view/record_error.h"
#include "app/providers/user/user_box_owner.h"
#include "platform/async/async.h"
#include "platform/log/log.h"

namespace {

const QString kBox = QString::fromLatin1(BoxService::kMediaMetadataBox);
const QString kOwnerKey = QStringLiteral("media_metadata_owner");

QString collectionPath(const QString& uid) {
    return QStringLiteral("users/") + uid + QStringLiteral("/media_metadata");
}

bool sameMetadata(const MediaMetadata& a, const MediaMetadata& b) {
    return a.id == b.id && a.itemType == b.itemType && a.watchProgress == b.watchProgress &&
           a.lastPosition == b.lastPosition && a.userRating == b.userRating &&
           a.isDownloaded == b.isDownloaded && a.isWatchList == b.isWatchList &&
           a.isLiked == b.isLiked && a.lastViewed == b.lastViewed && a.updatedAt == b.updatedAt &&
           a.isDirty == b.isDirty;
}

QString typeName(MediaItemType type) {
    return QString(enumName(type));
}

// A document's record, or nullopt for one without an id or one that does not read.
std::optional<MediaMetadata> recordOf(const QVariantMap& document, const char* logPrefix) {
    const QString id = userdata::textField(document, QStringLiteral("id"));
    if (id.isEmpty()) return std::nullopt;
    const MediaItemType type =
        UserMediaMetadataProvider::itemTypeOf(document.value(QStringLiteral("itemType")));
    kv::log(QStringLiteral("%1 raw item, %2, %3, %3")
                .arg(QLatin1String(logPrefix), id, typeName(type)));
    try {
        MediaMetadata record =
            MediaMetadata::fromFirestore(MapView::fromVariantMap(document), id, type);
        // The server's copy is in sync with the server, whatever flag the writer left in it;
        // taken as dirty, the next start would send it back over newer changes.
        record.isDirty = false;
        return record;
    } catch (const RecordError& error) {
        kv::log(
            QStringLiteral("UserMediaMetadataProvider: skipped %1: %2").arg(id, error.message()));
        return std::nullopt;
    }
}

}  // namespace

UserMediaMetadataProvider::UserMediaMetadataProvider(kv::BoxStore& store,
                                                     FirestoreService firestore, QObject* parent)
    : DeltaSyncTarget(parent),
      boxes_(store),
      firestore_(std::move(firestore)),
      saves_(QStringLiteral("UserMediaMetadataProvider save"), kDefaultSaveDelay,
             [this](UserSaveScheduler::Save save) { return saveOnce(std::move(save)); }) {}

QString UserMediaMetadataProvider::stampName(const QString& uid) {
    return QStringLiteral("media_metadata_last_sync_") + uid;
}

MediaItemType UserMediaMetadataProvider::itemTypeOf(const QVariant& value) {
    return EnumParser::parse(value, enumValues<MediaItemType>(), MediaItemType::unknownMedia);
}

QCoro::Task<> UserMediaMetadataProvider::adoptOwner(QString uid) {
    QPointer<UserMediaMetadataProvider> self(this);
    auto ownedTask = userdata::isOwnedBy(boxes_, kOwnerKey, uid);
    const bool owned = co_await std::move(ownedTask);
    if (!self || owned) co_return;
    metadataById_.clear();
    saves_.cancel();
    ++epoch_;
    auto clearTask = boxes_.clearBox<MediaMetadata>(kBox);
    co_await std::move(clearTask);
    if (!self) co_return;
    auto recordTask = userdata::recordOwner(boxes_, kOwnerKey, uid);
    co_await std::move(recordTask);
}

QCoro::Task<> UserMediaMetadataProvider::init(QString uid) {
    QPointer<UserMediaMetadataProvider> self(this);
    uid_ = uid;
    saves_.setOwner(uid);
    auto adoptTask = adoptOwner(uid);
    co_await std::move(adoptTask);
    if (!self) co_return;

    auto readTask = boxes_.getAll<MediaMetadata>(kBox);
    const QList<MediaMetadata> stored = co_await std::move(readTask);
    if (!self) co_return;
    QStringList unsaved;
    for (const MediaMetadata& record : stored) {
        kv::log(
            QStringLiteral("local raw item, %1, %2, %2").arg(record.id, typeName(record.itemType)));
        metadataById_.insert(record.id, record);
        if (record.isDirty) unsaved.append(record.id);
    }

    if (metadataById_.isEmpty()) {
        auto fetchTask = syncFromFirestore();
        co_await std::move(fetchTask);
        if (!self) co_return;
    }

    auto stampTask = boxes_.getLastSync(stampName(uid));
    const QDateTime stamp = co_await std::move(stampTask);
    if (!self) co_return;
    const bool fetchDelta = userdata::wholeHoursSince(stamp) > 0;
    if (!unsaved.isEmpty() || fetchDelta)
        kv::detach(QStringLiteral("UserMediaMetadataProvider.deltaSync"),
                   userdata::sendUnsavedThenFetch(this, saves_, std::move(unsaved), fetchDelta));
    emit changed();
}

QCoro::Task<> UserMediaMetadataProvider::syncFromFirestore() {
    if (!uid_ || isSyncing()) co_return;
    QPointer<UserMediaMetadataProvider> self(this);
    const QString uid = *uid_;
    const quint64 epoch = epoch_;
    fetchingEpoch_ = epoch;
    try {
        auto readTask = firestore_.fetchCollectionTimedOrThrow(collectionPath(uid));
        const FirestoreService::TimedDocuments read = co_await std::move(readTask);
        if (!self) co_return;
        const QList<QVariantMap>& documents = read.documents;
        kv::log(
            QStringLiteral("empty cache but straight from remote sync, %1").arg(documents.size()));
        if (epoch == epoch_) {
            for (const QVariantMap& document : documents) {
                const std::optional<MediaMetadata> record = recordOf(document, "sync");
                if (!record) continue;
                metadataById_.insert(record->id, *record);
                auto putTask = boxes_.put<MediaMetadata>(kBox, record->id, *record);
                co_await std::move(putTask);
                if (!self) co_return;
                if (epoch != epoch_) break;
            }
        }
        if (epoch == epoch_) {
            // The server's time of the read: a clock running ahead would skip changes.
            if (read.serverTime.isValid()) {
                auto stampTask = boxes_.setLastSync(stampName(uid), read.serverTime);
                co_await std::move(stampTask);
                if (!self) co_return;
            }
            emit changed();
        }
    } catch (const std::exception& error) {
        if (!self) co_return;
        kv::log(QStringLiteral("UserMediaMetadataProvider: full fetch failed: %1")
                    .arg(QString::fromUtf8(error.what())));
    }
    if (fetchingEpoch_ == epoch) fetchingEpoch_.reset();
}

QCoro::Task<> UserMediaMetadataProvider::deltaSync(bool force, bool silent) {
    if (!uid_) co_return;
    QPointer<UserMediaMetadataProvider> self(this);
    const QString uid = *uid_;
    const quint64 epoch = epoch_;
    try {
        auto stampTask = boxes_.getLastSync(stampName(uid));
        const QDateTime stamp = co_await std::move(stampTask);
        if (!self) co_return;
        const qint64 hours = userdata::wholeHoursSince(stamp);
        kv::log(QString::fromUtf8("⏰ [UserMedia] Last sync %1 hours ago").arg(hours));
        if (!force && hours <= 0) {
            kv::log(QString::fromUtf8("⏳ [UserMedia] Delta sync skipped (last run %1 hours ago)")
                        .arg(hours));
            co_return;
        }

        auto readTask = firestore_.fetchUpdatedCollectionTimedOrThrow(collectionPath(uid), stamp);
        const FirestoreService::TimedDocuments read = co_await std::move(readTask);
        if (!self || epoch != epoch_) co_return;
        const QList<QVariantMap>& documents = read.documents;
        kv::log(QString::fromUtf8("🔁 [UserMedia] Fetched %1 updated metadata items")
                    .arg(documents.size()));
        if (documents.isEmpty()) co_return;

        QList<MediaMetadata> records;
        for (const QVariantMap& document : documents) {
            if (std::optional<MediaMetadata> record = recordOf(document, "delta")) {
                records.append(std::move(*record));
            }
        }
        // The server's state wins over unsaved local changes of the same item.
        for (const MediaMetadata& record : records) metadataById_.insert(record.id, record);
        for (const MediaMetadata& record : records) {
            auto putTask = boxes_.put<MediaMetadata>(kBox, record.id, record);
            co_await std::move(putTask);
            if (!self || epoch != epoch_) co_return;
        }
        if (read.serverTime.isValid()) {
            auto writeStampTask = boxes_.setLastSync(stampName(uid), read.serverTime);
            co_await std::move(writeStampTask);
            if (!self) co_return;
        }
        if (!silent) emit changed();
        kv::log(QString::fromUtf8("💾 [UserMedia] Cache updated (%1 items total)")
                    .arg(metadataById_.size()));
    } catch (const std::exception& error) {
        if (!self) co_return;
        kv::log(QStringLiteral("UserMediaMetadataProvider: delta fetch failed: %1")
                    .arg(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> UserMediaMetadataProvider::store(MediaMetadata record) {
    if (record.id.isEmpty()) throw std::invalid_argument("A viewing record needs a media id");
    QPointer<UserMediaMetadataProvider> self(this);
    const MediaMetadata dirty = record.copyWith();
    metadataById_.insert(dirty.id, dirty);
    auto putTask = boxes_.put<MediaMetadata>(kBox, dirty.id, dirty);
    co_await std::move(putTask);
    if (!self) co_return;
    emit changed();
}

QCoro::Task<> UserMediaMetadataProvider::updatePlaybackPosition(MediaItemType itemType,
                                                                QString mediaId, qint64 positionMs,
                                                                qint64 durationMs) {
    // Without a known duration a report says nothing about progress; taken as it stands it
    // would count as finished and wipe the resume point.
    if (durationMs <= 0) co_return;
    QPointer<UserMediaMetadataProvider> self(this);
    const double share = double(positionMs) / double(durationMs);
    double progress = std::clamp(share, 0.0, 1.0);
    qint64 position = positionMs;
    if (share > kFinishedShare) {
        progress = 0.0;
        position = 0;
    }
    const QDateTime now = QDateTime::currentDateTime();
    MediaMetadata record;
    if (const std::optional<MediaMetadata> existing = metadataById_.value(mediaId)) {
        record = *existing;
    } else {
        record.id = mediaId;
        record.itemType = itemType;
    }
    record.watchProgress = progress;
    record.lastPosition = position;
    record.lastViewed = now;
    record.updatedAt = now;

    auto storeTask = store(std::move(record));
    co_await std::move(storeTask);
    if (!self) co_return;
    saves_.schedule(mediaId);
}

QCoro::Task<> UserMediaMetadataProvider::toggleWatchlist(QString mediaId, MediaItemType itemType) {
    return toggle(std::move(mediaId), itemType, Flag::watchList);
}

QCoro::Task<> UserMediaMetadataProvider::toggleDownload(QString mediaId, MediaItemType itemType) {
    return toggle(std::move(mediaId), itemType, Flag::download);
}

QCoro::Task<> UserMediaMetadataProvider::toggle(QString mediaId, MediaItemType itemType,
                                                Flag flag) {
    QPointer<UserMediaMetadataProvider> self(this);
    const QDateTime now = QDateTime::currentDateTime();
    MediaMetadata record;
    if (const std::optional<MediaMetadata> existing = metadataById_.value(mediaId)) {
        record = *existing;
        if (flag == Flag::watchList) {
            record.isWatchList = !record.isWatchList;
        } else {
            record.isDownloaded = !record.isDownloaded;
        }
        if (!record.lastViewed) record.lastViewed = now;
    } else {
        record.id = mediaId;
        record.itemType = itemType;
        record.watchProgress = 0.0;
        record.lastPosition = 0;
        record.isWatchList = flag == Flag::watchList;
        record.isDownloaded = flag == Flag::download;
        record.lastViewed = now;
    }
    record.updatedAt = now;

    auto storeTask = store(std::move(record));
    co_await std::move(storeTask);
    if (!self) co_return;
    saves_.saveNow(mediaId);
}

QCoro::Task<> UserMediaMetadataProvider::saveOnce(UserSaveScheduler::Save save) {
    const QString mediaId = save.id;
    const std::optional<MediaMetadata> record = metadataById_.value(mediaId);
    if (!record) co_return;
    QPointer<UserMediaMetadataProvider> self(this);
    try {
        auto writeTask = firestore_.setDocument(collectionPath(save.uid), record->toMap(), mediaId);
        co_await std::move(writeTask);
        if (!self || !saves_.isLive(save) || !record->isDirty) co_return;
        // Only the record that was written is marked clean; a newer change stays dirty.
        const std::optional<MediaMetadata> now = metadataById_.value(mediaId);
        if (!now || !sameMetadata(*now, *record)) co_return;
        MediaMetadata clean = *record;
        clean.isDirty = false;
        metadataById_.insert(mediaId, clean);
        auto putTask = boxes_.put<MediaMetadata>(kBox, mediaId, clean);
        co_await std::move(putTask);
    } catch (...) {
        // The record stays dirty; its next change saves it again.
    }
}

bool UserMediaMetadataProvider::isInWatchlist(const QString& mediaId) const {
    const std::optional<MediaMetadata> record = metadataById_.value(mediaId);
    return record && record->isWatchList;
}

bool UserMediaMetadataProvider::isInDownloads(const QString& mediaId) const {
    const std::optional<MediaMetadata> record = metadataById_.value(mediaId);
    return record && record->isDownloaded;
}

QList<MediaMetadata> UserMediaMetadataProvider::continueWatching() const {
    QList<MediaMetadata> out;
    for (const MediaMetadata& record : metadataById_.values()) {
        const double progress = record.watchProgress.value_or(0.0);
        if (progress > 0.0 && progress < 1.0 && record.lastViewed) out.append(record);
    }
    std::stable_sort(out.begin(), out.end(), [](const MediaMetadata& a, const MediaMetadata& b) {
        return *a.lastViewed > *b.lastViewed;
    });
    return out;
}

QCoro::Task<> UserMediaMetadataProvider::clearAll() {
    QPointer<UserMediaMetadataProvider> self(this);
    metadataById_.clear();
    saves_.cancel();
    ++epoch_;
    auto clearTask = boxes_.clearBox<MediaMetadata>(kBox);
    co_await std::move(clearTask);
    if (!self) co_return;
    emit changed();
}
