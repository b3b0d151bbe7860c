#pragma once

// The app's one door to the local box store. Every owner (the sync manager, each
// provider, the splash screen) makes its own BoxService; all instances share the store's
// open boxes, one per name for the whole process. Boxes open on first use and stay open.
//
// Every operation is a task for symmetry with the other services; the store itself is
// synchronous, so an operation finishes within the call that starts it and two callers
// asking for one unopened box get the same box. Use on the UI thread; only the job that
// freshOpen gives runs elsewhere. Errors of the store (kv::BoxError) reach the caller
// unchanged; a box that failed to open is not remembered, so the next operation tries
// again.

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>
#include <algorithm>
#include <any>
#include <functional>
#include <optional>

#include "app/models/posters/episode.h"
#include "app/models/posters/season.h"
#include "app/models/posters/series.h"
#include "platform/box/box_store.h"
#include "platform/box/shared_texts.h"

class BoxService {
public:
    static constexpr const char* kMoviesBox = "moviesBox";
    static constexpr const char* kSeriesBox = "seriesBox";
    static constexpr const char* kCollectionsBox = "collectionsBox";
    static constexpr const char* kSeasonsBox = "seasons";
    static constexpr const char* kEpisodesBox = "episodes";
    static constexpr const char* kUserBox = "userBox";
    static constexpr const char* kCurrentUserKey = "currentUser";
    static constexpr const char* kMediaMetadataBox = "userMediaMetadataBox";
    static constexpr const char* kPurchasesBox = "userPurchasesBox";
    static constexpr const char* kConfigBox = "config";
    static constexpr const char* kMetaBox = "_metaBox";

    template <typename T>
    using IdFunction = std::function<QString(const T&)>;

    // Defaults to the process's store; tests may pass their own.
    explicit BoxService(kv::BoxStore& store = kv::BoxStore::instance()) : store_(&store) {}

    // The box `name` with values of type T, from this instance's table or opened now.
    template <typename T>
    QCoro::Task<kv::Box<T>> openTypedBox(QString name) {
        co_return typedBox<T>(name);
    }
    // "_metaBox", untyped.
    QCoro::Task<kv::Box<QVariant>> openMapBox() { co_return metaBox(); }

    // A job for a pool thread that opens the box `name` there, when nobody has yet, with its
    // values and statistics (kv::BoxStore::freshOpen). It owes nothing to this service, so
    // it may outlive it; the box it opens is found by the next openTypedBox.
    template <typename T>
    [[nodiscard]] std::function<std::optional<kv::FreshBox<T>>()> freshOpen(
        const QString& name, std::shared_ptr<const kv::box::KnownTexts> known = {}) const {
        return store_->freshOpen<T>(name, std::move(known));
    }
    // The pool to run those jobs on. Not Qt's global pool: the raster paint engine splits
    // large fills into jobs there and the UI thread waits for them, so the open of a large
    // box in its way would hold up a frame.
    [[nodiscard]] static QThreadPool* openingPool();

    // The value under `key`, nullopt when absent. "_metaBox" is read untyped and its value
    // converted to T (a stored list of texts reads as a QStringList); any other box is
    // opened typed T. A value of another type throws.
    template <typename T>
    QCoro::Task<std::optional<T>> get(QString boxName, QString key) {
        if (isMetaBox(boxName)) co_return metaBox().template getAs<T>(key);
        co_return typedBox<T>(boxName).get(key);
    }

    template <typename T>
    QCoro::Task<> put(QString boxName, QString key, T value) {
        if (isMetaBox(boxName)) {
            metaBox().put(key, QVariant::fromValue(value));
        } else {
            typedBox<T>(boxName).put(key, value);
        }
        co_return;
    }

    // All values in key order; texts equal to one of `known` are read as that one.
    template <typename T>
    QCoro::Task<QList<T>> getAll(QString boxName,
                                 std::shared_ptr<const kv::box::KnownTexts> known = {}) {
        co_return typedBox<T>(boxName).values(known.get());
    }

    // Puts each item under idFunction(item), in list order, one write each; stops at the
    // first failure (the writes before it stay).
    template <typename T>
    QCoro::Task<> saveAll(QString boxName, QList<T> items, IdFunction<T> idFunction) {
        kv::Box<T> box = typedBox<T>(boxName);
        for (const T& item : items) box.put(idFunction(item), item);
        co_return;
    }

    // Makes the box hold exactly `items`: deletes every key not among their ids (in key
    // order, one write each; a series takes its seasons and episodes with it), then puts
    // every item in list order.
    template <typename T>
    QCoro::Task<> syncAll(QString boxName, QList<T> items, IdFunction<T> idFunction) {
        kv::Box<T> box = typedBox<T>(boxName);
        QSet<QString> ids;
        QStringList itemIds;
        itemIds.reserve(items.size());
        for (const T& item : items) {
            itemIds.append(idFunction(item));
            ids.insert(itemIds.back());
        }
        const QList<kv::BoxKey> keys = box.keys();
        for (const kv::BoxKey& key : keys) {
            if (ids.contains(key.toString())) continue;
            if constexpr (std::is_same_v<T, Series>) {
                co_await deleteCompleteSeriesData(key.toString());
            } else {
                box.deleteKey(key);
            }
        }
        for (qsizetype i = 0; i < items.size(); ++i) box.put(itemIds[i], items[i]);
    }

    // Named `delete` in the design; deletes one key.
    template <typename T>
    QCoro::Task<> deleteKey(QString boxName, QString key) {
        if (isMetaBox(boxName)) {
            metaBox().deleteKey(key);
        } else {
            typedBox<T>(boxName).deleteKey(key);
        }
        co_return;
    }

    // Empties the box (its file is truncated).
    template <typename T>
    QCoro::Task<> clearBox(QString boxName) {
        if (isMetaBox(boxName)) {
            metaBox().clear();
        } else {
            typedBox<T>(boxName).clear();
        }
        co_return;
    }

    // Rewrites the box's file with its live records only: what deletes and overwrites left
    // behind is gone from the disk, not merely superseded.
    template <typename T>
    QCoro::Task<> compactBox(QString boxName) {
        if (isMetaBox(boxName)) {
            metaBox().compact();
        } else {
            typedBox<T>(boxName).compact();
        }
        co_return;
    }

    // Sync stamps: "<name>_lastSync" in "_metaBox", the local time as ISO-8601 text. The
    // first stamps the device's time now, the second `when` (e.g. a server's read time).
    // A stamp never reads back later than the time it was given.
    QCoro::Task<> setLastSync(QString name);
    QCoro::Task<> setLastSync(QString name, QDateTime when);
    // The stamp; 1 January 2000 00:00 local time when it is missing or does not parse.
    QCoro::Task<QDateTime> getLastSync(QString name);
    // Deletes the library's versions, stamp and manifest lists in one write (the user and
    // season stamps stay).
    QCoro::Task<> clearLibraryMetadata();

    // The text of a stamp ("2024-05-01T10:20:30.123000", local time, no zone).
    [[nodiscard]] static QString formatStamp(const QDateTime& when);
    // A stored stamp; nullopt when it is no text or does not parse.
    [[nodiscard]] static std::optional<QDateTime> parseStamp(const QVariant& stored);
    [[nodiscard]] static QDateTime defaultStamp();

    // Seasons and episodes of the series cache.
    QCoro::Task<QList<Season>> getSeriesSeasons(QString seriesId);    // by season number
    QCoro::Task<QList<Episode>> getSeasonEpisodes(QString seasonId);  // by episode number
    QCoro::Task<std::optional<Episode>> getCachedEpisode(QString episodeId);
    // One write each; an empty list writes nothing.
    QCoro::Task<> cacheMultipleSeasons(QList<Season> seasons);
    QCoro::Task<> cacheMultipleEpisodes(QList<Episode> episodes);
    QCoro::Task<> deleteSeriesSeasons(QString seriesId);
    QCoro::Task<> deleteSeriesEpisodes(QString seriesId);
    QCoro::Task<> deleteCachedSeries(QString seriesId);
    // The series record, then its seasons, then its episodes.
    QCoro::Task<> deleteCompleteSeriesData(QString seriesId);

private:
    static bool isMetaBox(const QString& name) { return name == QLatin1StringView(kMetaBox); }

    template <typename T>
    kv::Box<T> typedBox(const QString& name) {
        const auto found = boxes_.constFind(name);
        if (found != boxes_.constEnd()) {
            if (const auto* box = std::any_cast<kv::Box<T>>(&*found)) return *box;
        }
        // Asking the store again for a name open with another type gives its own error.
        kv::Box<T> box = store_->openBox<T>(name);
        boxes_.insert(name, box);
        return box;
    }

    kv::Box<QVariant> metaBox() { return typedBox<QVariant>(QString::fromLatin1(kMetaBox)); }

    kv::BoxStore* store_;
    QHash<QString, std::any> boxes_;
};
