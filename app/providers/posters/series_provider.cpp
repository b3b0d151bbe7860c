/*
 * Holds the series list and reads seasons and episodes from the boxes on request.
 * followLibrarySync() installs the season fetcher, already during construction when the store is
 * the process's own. getSeasons() compares a per-series stamp from the meta box with the series'
 * update time, calls the fetcher if the stamp is missing or older, and reads the seasons from the
 * box either way.
 */
#include "app/providers/posters/series_provider.h"

#include <QPointer>
#include <stdexcept>

#include "app/services/sync_manager.h"
#include "platform/log/log.h"

namespace {

// A free coroutine, so that its frame owns copies of what it needs and no lambda's
// captures have to outlive the call.
QCoro::Task<> fetchThrough(QPointer<SyncManager> sync, QString seriesId) {
    // Thrown inside a coroutine, this is kept in the task and reaches getSeasons() when it awaits
    // the fetch.
    if (!sync) throw std::runtime_error("The library sync has been destroyed");
    co_await sync->fetchSeasonEpisodes(std::move(seriesId));
}

}  // namespace

SeriesProvider::SeriesProvider(kv::BoxStore& store, QObject* parent)
    : BaseContentProvider<Series>(QString::fromLatin1(BoxService::kSeriesBox), store, parent) {
    // In this constructor's body the virtual call already resolves to the override below, and
    // fetchSeasons_ has been built, so the fetcher can be stored.
    followProcessSync(store);
}

void SeriesProvider::followLibrarySync(SyncManager& sync) {
    ContentProviderBase::followLibrarySync(sync);
    setSeasonFetcher([manager = QPointer<SyncManager>(&sync)](QString seriesId) {
        return fetchThrough(manager, std::move(seriesId));
    });
}

QStringList SeriesProvider::djArtists() const {
    QStringList out;
    for (const Series& series : items_) appendDistinct(out, {series.djName});
    return out;
}

QCoro::Task<QList<Episode>> SeriesProvider::getEpisodes(QString seasonId) {
    co_return co_await boxes_.getSeasonEpisodes(std::move(seasonId));
}

QCoro::Task<std::optional<Episode>> SeriesProvider::getEpisodeByIds(QString episodeId) {
    co_return co_await boxes_.getCachedEpisode(std::move(episodeId));
}

QCoro::Task<QList<Season>> SeriesProvider::getSeasons(QString seriesId) {
    QPointer<ContentProviderBase> self(this);
    const std::optional<Series> series = getSeriesById(seriesId);
    // An id that is not found gives an empty list, without a stamp check or a fetch.
    if (!series) co_return QList<Season>{};

    const QString stampKey = QString::fromLatin1("seasons_sync_") + seriesId;
    const std::optional<QString> stored =
        co_await boxes_.get<QString>(QString::fromLatin1(BoxService::kMetaBox), stampKey);
    if (!self) co_return QList<Season>{};
    // A stamp that does not parse counts as missing, so the seasons are fetched anew.
    const std::optional<QDateTime> stamp =
        stored ? BoxService::parseStamp(QVariant(*stored)) : std::nullopt;
    // Only a strictly newer update expires a stamp: an update at 12:00 against a stamp of 11:00
    // fetches, 12:00 against 12:00 does not, and a series without an update time accepts any stamp
    // that parses.
    const bool expired = !stamp || (series->updatedAt && *series->updatedAt > *stamp);
    if (expired) {
        kv::log(QString::fromUtf8("🔄 SeriesProvider: Seasons for %1 are expired or missing. "
                                  "Fetching...")
                    .arg(seriesId));
        if (!fetchSeasons_) throw std::runtime_error("No season fetcher is set");
        co_await fetchSeasons_(seriesId);
        if (!self) co_return QList<Season>{};
    }
    QList<Season> seasons = co_await boxes_.getSeriesSeasons(seriesId);
    if (!self) co_return QList<Season>{};
    kv::log(QString::fromUtf8("📦 Read %1 seasons for series %2").arg(seasons.size()).arg(seriesId));
    co_return seasons;
}

QCoro::Task<> SeriesProvider::ensureSeasonEpisodesCached(QString seriesId) {
    (void)co_await getSeasons(std::move(seriesId));
}

QCoro::Task<PublishOutcome> SeriesProvider::keepPublished(Series series) {
    // The write and the pass share this try, so a failed pass is also given as a local failure,
    // although the record is in the box by then.
    try {
        QList<Series> written;
        written.append(series);
        // Kept in a variable before it is awaited: GCC destroys the temporaries of a co_await
        // expression (the lambda's std::function and argument copies included) twice.
        auto saving =
            boxes_.saveAll<Series>(boxName_, written, [](const Series& item) { return item.id; });
        co_await std::move(saving);
        co_await applyFiltersAndSort();
    } catch (const std::exception& error) {
        const QString failure = QString::fromUtf8(error.what());
        kv::log(QString::fromUtf8("⚠️ Series published, but not kept on this device: %1: %2")
                    .arg(series.title, failure));
        co_return PublishOutcome{failure};
    }
    co_return PublishOutcome{};
}
