#pragma once

#include <QCoroTask>
#include <functional>

#include "app/models/context/load_context.h"
#include "app/models/posters/episode.h"
#include "app/models/posters/season.h"
#include "app/models/posters/series.h"
#include "app/providers/posters/base_content_provider.h"
#include "app/providers/posters/publish_outcome.h"

// The series catalogue ("seriesBox") with the local seasons and episodes of each series.
class SeriesProvider : public BaseContentProvider<Series> {
public:
    explicit SeriesProvider(kv::BoxStore& store = kv::BoxStore::instance(),
                            QObject* parent = nullptr);

    [[nodiscard]] std::optional<Series> getSeriesById(const QString& id) const {
        return findById(id);
    }
    [[nodiscard]] QList<Series> getSimilarSeries(const Series& series) const {
        return getSimilar(series);
    }
    [[nodiscard]] QStringList djArtists() const;
    [[nodiscard]] QHash<QString, Series> allSeriesMap() const { return allMap(); }

    QCoro::Task<> loadMovies(const LoadContext& /*unused*/) { return loadFromCache(); }
    QCoro::Task<> refreshSeries() { return loadFromCache(); }

    // A series the catalogue has just taken (written whole by its publisher) into the box and
    // the lists, so the uploader sees it before the next library sync. Never throws: a
    // failure is logged and given in the outcome.
    QCoro::Task<PublishOutcome> keepPublished(Series series);

    // Downloads a series' seasons and episodes into the boxes and renews its stamp; the
    // library sync provides it (followLibrarySync). Without one, expired seasons fail to load.
    using SeasonFetcher = std::function<QCoro::Task<>(QString seriesId)>;
    void setSeasonFetcher(SeasonFetcher fetcher) { fetchSeasons_ = std::move(fetcher); }
    // Also takes the sync's season fetch (SyncManager::fetchSeasonEpisodes).
    void followLibrarySync(SyncManager& sync) override;

    // The local seasons of a series in the current list, fetched first when its stamp is
    // missing or older than the series' update time. Fetch errors pass on.
    QCoro::Task<QList<Season>> getSeasons(QString seriesId);
    QCoro::Task<> ensureSeasonEpisodesCached(QString seriesId);

    QCoro::Task<QList<Episode>> getEpisodes(QString seasonId);
    QCoro::Task<std::optional<Episode>> getEpisodeByIds(QString episodeId);
    [[nodiscard]] static QString getEpisodeMapKey(const QString& seriesId,
                                                  const QString& seasonId) {
        return seriesId + QLatin1Char('_') + seasonId;
    }

protected:
    QString imageOf(const Series& series) const override { return series.posterUrl; }
    PosterCategory category() const override { return PosterCategory::series; }

private:
    SeasonFetcher fetchSeasons_;
};
