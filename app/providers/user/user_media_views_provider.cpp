/*
 * Joins viewing records with catalogue data into rows ready for display. A change of the metadata
 * raises generation_ and restarts a single-shot timer; when it fires, rebuild() takes a copy of
 * the records, keeps those in progress and waits for rowFor() on one after another. The finished
 * list replaces views_ and is announced only if generation_ still has the value the run took at
 * its start. Because the lookups can suspend, code after a wait first checks that this object
 * still exists.
 */
#include "app/providers/user/user_media_views_provider.h"

#include <QPointer>
#include <exception>

#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "platform/async/async.h"
#include "platform/log/log.h"

namespace {

// Fills the part of a row that comes from the viewing record; rowFor() adds title, image and names
// from the catalogue.
MediaViewModel baseRow(const MediaMetadata& record, MediaItemType type) {
    MediaViewModel row;
    row.id = record.id;
    row.itemType = type;
    row.watchProgress = record.watchProgress;
    row.lastPosition = record.lastPosition;
    return row;
}

}  // namespace

UserMediaViewsProvider::UserMediaViewsProvider(CollectionsProvider& collections,
                                               UserMediaMetadataProvider& metadata,
                                               MoviesProvider& movies, SeriesProvider& series,
                                               QObject* parent)
    : QObject(parent),
      collections_(&collections),
      metadata_(&metadata),
      movies_(&movies),
      series_(&series) {
    // Single-shot, so that each start() in scheduleRebuild() restarts the wait and a burst of
    // changes ends in one timeout.
    rebuildTimer_.setSingleShot(true);
    rebuildTimer_.setInterval(kDefaultRebuildDelay);
    connect(&rebuildTimer_, &QTimer::timeout, this,
            [this] { kv::detach(QStringLiteral("UserMediaViewsProvider.rebuild"), rebuild()); });
    metadataConnection_ = connect(metadata_, &UserMediaMetadataProvider::changed, this,
                                  &UserMediaViewsProvider::scheduleRebuild);
    // Records loaded before this object was created send no further signal, so the first build is
    // scheduled here.
    scheduleRebuild();
}

void UserMediaViewsProvider::setRebuildDelay(std::chrono::milliseconds delay) {
    rebuildTimer_.setInterval(delay);
}

void UserMediaViewsProvider::dispose() {
    disposed_ = true;
    QObject::disconnect(metadataConnection_);
    rebuildTimer_.stop();
    // Stopping the timer does not end a rebuild that is already waiting for a lookup; the new
    // number makes it drop its rows at the final check.
    ++generation_;
}

void UserMediaViewsProvider::scheduleRebuild() {
    if (disposed_) return;
    // Rows being built from the data as it was are out of date from now on.
    ++generation_;
    // Restarts a running timer: with a delay of 250 ms, changes at 0, 100 and 200 ms lead to one
    // rebuild at about 450 ms.
    rebuildTimer_.start();
}

// Remembers the parts of each id, since every rebuild asks for the same ids again. The parts
// depend on the id text alone, so an entry never goes out of date.
ParsedMediaId UserMediaViewsProvider::parsed(const QString& mediaId) {
    const auto found = parsedIds_.constFind(mediaId);
    if (found != parsedIds_.constEnd()) return *found;
    const ParsedMediaId parts = ParsedMediaId::parse(mediaId);
    parsedIds_.insert(mediaId, parts);
    return parts;
}

// Looks up the catalogue entry that fits the record's type. A missing entry gives nullopt, which
// makes rebuild() leave the record out. The record is taken by value because the coroutine can
// suspend while the caller's list goes its own way.
QCoro::Task<std::optional<MediaViewModel>> UserMediaViewsProvider::rowFor(MediaMetadata record) {
    QPointer<UserMediaViewsProvider> self(this);
    const ParsedMediaId parts = parsed(record.id);
    // The lookups below start from the first part of the id, so without it there is nothing to
    // find.
    if (!parts.firstId || parts.firstId->isEmpty()) co_return std::nullopt;
    const QString firstId = *parts.firstId;
    kv::log(QStringLiteral("found item, %1, %2").arg(record.id, firstId));

    switch (record.itemType) {
        case MediaItemType::movie: {
            const std::optional<Movie> movie = movies_->getMovieById(firstId);
            kv::log(QStringLiteral("found movie, %1")
                        .arg(movie ? movie->title : QStringLiteral("null")));
            if (!movie) co_return std::nullopt;
            MediaViewModel row = baseRow(record, MediaItemType::movie);
            row.movie = movie;
            row.title = movie->title;
            row.imageUrl = movie->posterUrl;
            row.djNames = QStringList{movie->djName};
            co_return row;
        }
        case MediaItemType::series: {
            const std::optional<Series> series = series_->getSeriesById(firstId);
            kv::log(QStringLiteral("found series"));
            if (!series) co_return std::nullopt;
            MediaViewModel row = baseRow(record, MediaItemType::series);
            row.series = series;
            row.title = series->title;
            row.imageUrl = series->posterUrl;
            row.djNames = QStringList{series->djName};
            co_return row;
        }
        // A season record gets no row of its own.
        case MediaItemType::season:
            kv::log(QStringLiteral("found season"));
            co_return std::nullopt;
        case MediaItemType::episode: {
            kv::log(QStringLiteral("found episode"));
            // One series whose seasons cannot be fetched loses its row, not the whole list.
            try {
                // The seasons are fetched before the episode is looked up, because an episode can
                // only be found once its series has them.
                auto ensureTask = series_->ensureSeasonEpisodesCached(firstId);
                co_await std::move(ensureTask);
            } catch (const std::exception& error) {
                if (!self) co_return std::nullopt;
                kv::log(QStringLiteral("UserMediaViewsProvider: no seasons for %1: %2")
                            .arg(firstId, QString::fromUtf8(error.what())));
                co_return std::nullopt;
            }
            if (!self) co_return std::nullopt;
            // The third part of the id names the episode. When it is absent an empty id is looked
            // up, and no match means no row.
            auto episodeTask = series_->getEpisodeByIds(parts.thirdId.value_or(QString()));
            const std::optional<Episode> episode = co_await std::move(episodeTask);
            if (!self) co_return std::nullopt;
            // Read after both waits, so the row shows the series as the holder has it now and not
            // as it was before the fetch.
            const std::optional<Series> series = series_->getSeriesById(firstId);
            if (!episode || !series) co_return std::nullopt;
            MediaViewModel row = baseRow(record, MediaItemType::episode);
            row.series = series;
            row.episode = episode;
            row.title = episode->title;
            // An episode row has the episode's own title but the poster and the name of its
            // series.
            row.imageUrl = series->posterUrl;
            row.djNames = QStringList{series->djName};
            co_return row;
        }
        case MediaItemType::collection: {
            const std::optional<Collection> collection = collections_->getCollectionById(firstId);
            kv::log(QStringLiteral("found collection"));
            if (!collection) co_return std::nullopt;
            co_return MediaViewModel::fromCollection(*collection, record);
        }
        case MediaItemType::collectionMovie: {
            const std::optional<Collection> collection = collections_->getCollectionById(firstId);
            kv::log(QStringLiteral("in collection, %1, %2")
                        .arg(collection ? collection->id : QStringLiteral("null"), firstId));
            if (!collection) co_return std::nullopt;
            // The first part of the id names the collection and the second the movie within it;
            // both must be found.
            const std::optional<CollectionMovie> movie =
                collections_->getCollectionMovie(firstId, parts.secondId.value_or(QString()));
            kv::log(QStringLiteral("found collection movie"));
            if (!movie) co_return std::nullopt;
            MediaViewModel row = baseRow(record, MediaItemType::collectionMovie);
            row.collectionMovie = movie;
            row.title = movie->movieName;
            row.imageUrl = movie->posterUrl;
            // The names come from the collection, while title and poster come from the movie.
            row.djNames = collection->djNames;
            co_return row;
        }
        case MediaItemType::unknownMedia:
            kv::log(QStringLiteral("found unknown media"));
            co_return std::nullopt;
    }
    // The switch has no default, so a compiler can warn about a new enumerator without a case;
    // this return serves values outside the enumeration.
    co_return std::nullopt;
}

QCoro::Task<> UserMediaViewsProvider::rebuild() {
    if (disposed_) co_return;
    QPointer<UserMediaViewsProvider> self(this);
    // Taking a new number here also supersedes an older rebuild that is still waiting, even when
    // rebuild() is called directly and not by the timer.
    const quint64 generation = ++generation_;
    ++rebuildCount_;
    // This list is a copy, so records added or changed during the waits below do not disturb the
    // loop.
    const QList<MediaMetadata> records = metadata_->allMetadata();
    QList<MediaViewModel> rows;
    try {
        for (const MediaMetadata& record : records) {
            const double progress = record.watchProgress.value_or(0.0);
            // Written as a negation so that a NaN, for which both comparisons are false, is
            // skipped too. A finished item has progress 0 and drops out here.
            if (!(progress > 0.0 && progress < 1.0)) continue;
            // Each row is awaited before the next is started, so the rows keep the order of
            // allMetadata().
            auto rowTask = rowFor(record);
            std::optional<MediaViewModel> row = co_await std::move(rowTask);
            if (!self) co_return;
            if (row) rows.append(std::move(*row));
        }
    } catch (const std::exception& error) {
        if (!self) co_return;
        kv::log(QStringLiteral("UserMediaViewsProvider: rebuild failed: %1")
                    .arg(QString::fromUtf8(error.what())));
        co_return;
    }
    kv::log(QStringLiteral("found result, %1").arg(rows.size()));
    // A newer rebuild, a change of the records or dispose() supersedes this one.
    if (generation != generation_) co_return;
    // Replaced in one step after the last wait, so continueWatchingViews() never returns a
    // half-built list.
    views_ = std::move(rows);
    kv::log(QStringLiteral("final continue, %1").arg(views_.size()));
    emit changed();
}
