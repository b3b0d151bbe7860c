#pragma once

// Mirrors the public library's sections into their boxes, fetches a series' seasons on
// demand, announces finished sections and empties the catalogue cache at logout. It also
// re-syncs what a push message names and uploads the user's dirty records in one batch
// (sync_manager_tiers.cpp). One instance serves the process (instance()); tests build
// their own over a private store.

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "app/models/identity/media_metadata.h"
#include "app/models/identity/purchases.h"
#include "app/models/posters/collection.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/series.h"
#include "app/services/box_service.h"
#include "app/services/byte_feed.h"
#include "app/services/firestore_service.h"
#include "app/services/library_metadata_receiver.h"
#include "app/services/section_reader.h"
#include "app/services/sync_targets.h"
#include "platform/firebase/core/subscription.h"
#include "platform/firebase/messaging/push_messaging.h"

namespace simdjson::dom {
class parser;
}

class SyncManager : public QObject {
    Q_OBJECT

public:
    // `publicBucketUrl` is the public bucket's base URL (".../file/korvane-public", the
    // deployment value); the library folder is "library" below it.
    explicit SyncManager(kv::BoxStore& store, QUrl publicBucketUrl, QObject* parent = nullptr);

    static SyncManager& instance();

    [[nodiscard]] QUrl libraryUrl() const { return libraryUrl_; }

    // Runs one library sync; never fails (errors are logged). A request while a run is
    // pending gets that run's result and its own forceSection is ignored. `metadata` is held
    // weakly: once it is destroyed the run hands it nothing more. A cache clear during the
    // run costs only the section being written, and a full pass follows to refill the boxes.
    QCoro::Task<> performLibrarySync(LibraryMetadataReceiver& metadata,
                                     std::optional<QString> forceSection = std::nullopt);
    // Replaces the series' seasons and episodes from its season file; throws on failure.
    QCoro::Task<> fetchSeasonEpisodes(QString seriesId);
    QCoro::Task<> clearAllLibraryCache();

    // The section worker: gunzips `data` (bytes), parses the JSON array and maps it to
    // records. Thread-safe; touches no box. Throws std::runtime_error on bad input.
    [[nodiscard]] static SectionRecords _processSectionJson(const QVariantMap& message);

    // The most a library or season file may inflate to; a larger one fails as corrupt
    // (a gzip bomb must not take the process's memory with it). Well above any real
    // catalogue: 50,000 titles inflate to about 41 MB.
    static constexpr qsizetype kDefaultMaxInflatedSize = qsizetype(512) << 20;
    void setMaxInflatedSize(qsizetype bytes) { maxInflatedSize_ = bytes; }
    // A library download is aborted when no byte arrives for `idle` or it takes longer than
    // `total`, so a stalled bucket ends the run instead of holding it (and every joiner).
    void setDownloadTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds total) {
        downloadIdleTimeout_ = idle;
        downloadTotalTimeout_ = total;
    }

    // Whether a series id from library data may name a file (no separators, "..", NUL).
    [[nodiscard]] static bool isSafeFileComponent(const QString& id);

    // Push-triggered re-sync. The listeners are never removed; they hold the holders weakly
    // and skip the call of one that is gone. Fails (MissingPluginException) before
    // attaching anything where the platform has no push messaging, as on the desktop.
    QCoro::Task<> initTier0(LibraryMetadataReceiver& metadata, DeltaSyncTarget& media,
                            DeltaSyncTarget& purchases, UserSyncTarget& user);
    // Runs the re-sync the message's "type" names; a message for another user is ignored,
    // and so is one whose holder is gone by the time it would be called.
    QCoro::Task<> handleTier0(kv::firebase::RemoteMessage message,
                              LibraryMetadataReceiver& metadata, DeltaSyncTarget& media,
                              DeltaSyncTarget& purchases, UserSyncTarget& user);

    // The batch upload needs a background-task scheduler, which this platform lacks: logs so.
    void initTier2();
    // Uploads every dirty viewing-metadata and purchase record and marks it clean. Never
    // fails: a record that fails is logged and stays dirty.
    QCoro::Task<> performTier2Sync();
    // The box's values whose dirty flag is set, in key order; empty for types without one.
    template <typename T>
    QCoro::Task<QList<T>> _getDirtyItems(QString boxName);
    // The uid of the user cached in "userBox", nullopt when none is cached or the cached
    // record belongs to someone other than the signed-in user.
    QCoro::Task<std::optional<QString>> _getCurrentUid();

    // The signed-in user of Firebase Authentication by default; tests set their own.
    using SignedInUid = std::function<std::optional<QString>()>;
    void setSignedInUid(SignedInUid lookup) { signedInUid_ = std::move(lookup); }

signals:
    void onSyncComplete(QString section);

private:
    // The holders a push message may call, held weakly across every wait.
    struct Tier0Targets {
        QPointer<LibraryMetadataReceiver> metadata;
        QPointer<DeltaSyncTarget> media;
        QPointer<DeltaSyncTarget> purchases;
        QPointer<UserSyncTarget> user;
    };
    QCoro::Task<> dispatchTier0(kv::firebase::RemoteMessage message, Tier0Targets targets);

    // One pass over the sections; a section whose write meets a cache clear is given up
    // alone. Gives false when the cache was cleared during the pass.
    QCoro::Task<bool> performSyncInternal(QPointer<LibraryMetadataReceiver> metadata,
                                          std::optional<QString> forceSection);
    // The sections a pass fetches, and their reads, by index.
    using SectionsToFetch = std::array<bool, 3>;
    using SectionReads = std::array<std::optional<QCoro::Task<SectionFrames>>, 3>;
    // Downloads and reads section `index` of the pass (its frames for its box); throws,
    // having logged it, when the file cannot be had or read. Once it has read well, it
    // starts the read of the next section to fetch in `reads`, while the pass lasts.
    QCoro::Task<SectionFrames> fetchSection(size_t index, SectionsToFetch plan,
                                            std::weak_ptr<SectionReads> reads,
                                            std::shared_ptr<SectionReadBuffers> buffers);
    // Writes a read section into its box and stores its version.
    QCoro::Task<> writeSection(size_t index, SectionFrames frames, qint64 remote);
    // GETs `path` below the library folder and returns the bytes, or hands them to `into` as
    // they arrive.
    QCoro::Task<QByteArray> fetch(QString path, std::shared_ptr<ByteFeed> into = {});
    // The same, also kept as `fileName` in the private folder.
    QCoro::Task<QByteArray> download(QString path, QString fileName);
    void announce(const QString& section);
    // Makes box `boxName` hold exactly the section's records, in slices with the event loop
    // running in between; fails when the library cache is cleared meanwhile.
    template <typename T>
    QCoro::Task<> replaceSection(QString boxName, SectionFrames& frames);
    // Gives the event loop a turn; false when the manager is gone.
    QCoro::Task<bool> yieldToEventLoop(quint64 epoch);

    [[nodiscard]] std::optional<QString> signedInUid() const;
    template <typename T>
    QCoro::Task<> uploadDirty(QString boxName, QString collection, QString failureText);

    QNetworkAccessManager network_;
    BoxService boxService_;
    QUrl libraryUrl_;
    QTemporaryDir tempDir_;
    qsizetype maxInflatedSize_ = kDefaultMaxInflatedSize;
    std::chrono::milliseconds downloadIdleTimeout_ = std::chrono::seconds(30);
    std::chrono::milliseconds downloadTotalTimeout_ = std::chrono::minutes(10);
    std::optional<QFuture<void>> pending_;
    quint64 cacheEpoch_ = 0;  // moves on with every clearAllLibraryCache
    FirestoreService firestore_;
    SignedInUid signedInUid_;
    std::vector<kv::firebase::Subscription> tier0Listeners_;
};

template <typename T>
QCoro::Task<QList<T>> SyncManager::_getDirtyItems(QString boxName) {
    if constexpr (std::is_same_v<T, MediaMetadata> || std::is_same_v<T, Purchases>) {
        QList<T> items = co_await boxService_.getAll<T>(std::move(boxName));
        items.removeIf([](const T& item) { return !item.isDirty; });
        co_return items;
    } else {
        co_return QList<T>();
    }
}
