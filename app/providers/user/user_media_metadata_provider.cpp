/*
 * Turns Firestore documents into viewing records and applies the user's actions to the records in
 * memory. A position report or a toggle copies the existing record or starts a new one and hands
 * it to store(), which updates memory, waits for the box write and emits changed(). Only then is
 * the scheduler asked for a save, delayed for positions and immediate for toggles. The overrides
 * supply the base holder with parsing, comparison and log texts.
 */
#include "app/providers/user/user_media_metadata_provider.h"

#include <QPointer>
#include <algorithm>
#include <stdexcept>

#include "app/models/map_view/record_error.h"
#include "platform/log/log.h"

namespace {

QString typeName(MediaItemType type) {
    return QString(enumName(type));
}

}  // namespace

UserMediaMetadataProvider::UserMediaMetadataProvider(kv::BoxStore& store,
                                                     FirestoreService firestore, QObject* parent)
    : UserRecordHolder(store, std::move(firestore),
                       {.name = QStringLiteral("UserMediaMetadataProvider"),
                        .box = QString::fromLatin1(BoxService::kMediaMetadataBox),
                        .collection = QStringLiteral("media_metadata"),
                        .takeDeltaWhole = true,
                        .ownerKey = QStringLiteral("media_metadata_owner"),
                        .stampName = &UserMediaMetadataProvider::stampName},
                       parent) {}

QString UserMediaMetadataProvider::stampName(const QString& uid) {
    return QStringLiteral("media_metadata_last_sync_") + uid;
}

MediaItemType UserMediaMetadataProvider::itemTypeOf(const QVariant& value) {
    return EnumParser::parse(value, enumValues<MediaItemType>(), MediaItemType::unknownMedia);
}

// Gives nullopt for a document without a text "id" and for one whose parsing throws RecordError;
// other exceptions pass on to the caller.
std::optional<MediaMetadata> UserMediaMetadataProvider::recordOf(const QVariantMap& document,
                                                                 Fetch fetch) const {
    const QString id = userdata::textField(document, QStringLiteral("id"));
    if (id.isEmpty()) return std::nullopt;
    const MediaItemType type = itemTypeOf(document.value(QStringLiteral("itemType")));
    kv::log(QStringLiteral("%1 raw item, %2, %3, %3")
                .arg(fetch == Fetch::full ? QLatin1String("sync") : QLatin1String("delta"), id,
                     typeName(type)));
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

// The dirty flag and updatedAt count as well, so two records with the same viewing state but
// different flags are not the same.
bool UserMediaMetadataProvider::sameRecord(const MediaMetadata& a, const MediaMetadata& b) const {
    return a.id == b.id && a.itemType == b.itemType && a.watchProgress == b.watchProgress &&
           a.lastPosition == b.lastPosition && a.userRating == b.userRating &&
           a.isDownloaded == b.isDownloaded && a.isWatchList == b.isWatchList &&
           a.isLiked == b.isLiked && a.lastViewed == b.lastViewed && a.updatedAt == b.updatedAt &&
           a.isDirty == b.isDirty;
}

void UserMediaMetadataProvider::logLoaded(const MediaMetadata& record) {
    kv::log(QStringLiteral("local raw item, %1, %2, %2").arg(record.id, typeName(record.itemType)));
}

// The meaning of `count` depends on the step: hours for deltaAge and deltaSkipped, a number of
// items for the others.
void UserMediaMetadataProvider::logStep(Step step, qint64 count) {
    switch (step) {
        case Step::fullRead:
            kv::log(QStringLiteral("empty cache but straight from remote sync, %1").arg(count));
            break;
        case Step::deltaAge:
            kv::log(QString::fromUtf8("⏰ [UserMedia] Last sync %1 hours ago").arg(count));
            break;
        case Step::deltaSkipped:
            kv::log(QString::fromUtf8("⏳ [UserMedia] Delta sync skipped (last run %1 hours ago)")
                        .arg(count));
            break;
        case Step::deltaRead:
            kv::log(
                QString::fromUtf8("🔁 [UserMedia] Fetched %1 updated metadata items").arg(count));
            break;
        case Step::deltaStored:
            kv::log(QString::fromUtf8("💾 [UserMedia] Cache updated (%1 items total)").arg(count));
            break;
    }
}

// Changes memory first, then the box, and notifies last. If the box write throws, the exception
// reaches the caller, changed() is not emitted and the new record stays in memory.
QCoro::Task<> UserMediaMetadataProvider::store(MediaMetadata record) {
    if (record.id.isEmpty()) throw std::invalid_argument("A viewing record needs a media id");
    QPointer<UserMediaMetadataProvider> self(this);
    const MediaMetadata dirty = record.copyWith();
    // Inserted before the wait, so that a second report or toggle arriving during the box write
    // builds on this record and not on the one before it.
    records_.insert(dirty.id, dirty);
    auto putTask = boxes_.put<MediaMetadata>(setup_.box, dirty.id, dirty);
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
    // 1,800,000 ms of 7,200,000 ms gives 0.25 and is kept as it is; 6,900,000 ms gives about
    // 0.958, which is above the limit and resets both values. A position past the end gives a
    // share above 1 and is reset too.
    const double share = double(positionMs) / double(durationMs);
    double progress = std::clamp(share, 0.0, 1.0);
    qint64 position = positionMs;
    if (share > kFinishedShare) {
        // Progress 0 also takes the item out of continueWatching(), which wants more than 0.
        progress = 0.0;
        position = 0;
    }
    const QDateTime now = QDateTime::currentDateTime();
    MediaMetadata record;
    if (const std::optional<MediaMetadata> existing = records_.value(mediaId)) {
        // Starting from the existing record keeps its watch-list, download and rating values,
        // which a position report knows nothing about.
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
    // Reached only after the box write succeeded; when store() throws, no save is scheduled.
    saves_.schedule(mediaId);
}

// Not a coroutine itself: it passes on the task of toggle(), which owns its copy of the id, so
// nothing refers to this call once it has returned.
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
    if (const std::optional<MediaMetadata> existing = records_.value(mediaId)) {
        record = *existing;
        if (flag == Flag::watchList) {
            record.isWatchList = !record.isWatchList;
        } else {
            record.isDownloaded = !record.isDownloaded;
        }
        // Filled only when missing: continueWatching() sorts by lastViewed, and a toggle must not
        // move an item that was viewed before to the front.
        if (!record.lastViewed) record.lastViewed = now;
    } else {
        record.id = mediaId;
        record.itemType = itemType;
        // With progress 0 a record that exists only because of a toggle stays out of
        // continueWatching().
        record.watchProgress = 0.0;
        record.lastPosition = 0;
        // A new record starts with just the requested flag set, as if an unset flag had been
        // inverted.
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

bool UserMediaMetadataProvider::isInWatchlist(const QString& mediaId) const {
    // An id without a record counts as not on the list.
    const std::optional<MediaMetadata> record = records_.value(mediaId);
    return record && record->isWatchList;
}

bool UserMediaMetadataProvider::isInDownloads(const QString& mediaId) const {
    const std::optional<MediaMetadata> record = records_.value(mediaId);
    return record && record->isDownloaded;
}

QList<MediaMetadata> UserMediaMetadataProvider::continueWatching() const {
    QList<MediaMetadata> out;
    for (const MediaMetadata& record : records_.values()) {
        const double progress = record.watchProgress.value_or(0.0);
        // Records without lastViewed are left out here because the sort below dereferences it
        // without a check.
        if (progress > 0.0 && progress < 1.0 && record.lastViewed) out.append(record);
    }
    // The stable sort keeps records with equal lastViewed in their insertion order, so the list
    // does not change between calls on the same data.
    std::stable_sort(out.begin(), out.end(), [](const MediaMetadata& a, const MediaMetadata& b) {
        return *a.lastViewed > *b.lastViewed;
    });
    return out;
}
