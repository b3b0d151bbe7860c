#pragma once

#include <QCoroTask>
#include <memory>

#include "app/models/context/load_context.h"
#include "app/models/posters/movie.h"
#include "app/providers/posters/base_content_provider.h"
#include "app/providers/posters/publish_outcome.h"
#include "app/services/firestore_service.h"

// The movies catalogue ("moviesBox"), for the grids, home rows, search and uploads.
class MoviesProvider : public BaseContentProvider<Movie> {
public:
    explicit MoviesProvider(kv::BoxStore& store = kv::BoxStore::instance(),
                            FirestoreService firestore = FirestoreService(),
                            QObject* parent = nullptr);

    [[nodiscard]] std::optional<Movie> getMovieById(const QString& id) const {
        return findById(id);
    }
    [[nodiscard]] QList<Movie> findTrending() const;
    // The first 10 of the current list: the newest under the default sort.
    [[nodiscard]] QList<Movie> findNewReleases() const { return items_.mid(0, 10); }
    [[nodiscard]] QList<Movie> getSimilarMovies(const Movie& movie) const {
        return getSimilar(movie);
    }
    [[nodiscard]] QStringList djArtists() const;
    [[nodiscard]] QHash<QString, Movie> allMoviesMap() const { return allMap(); }

    QCoro::Task<> loadMovies(const LoadContext& /*unused*/) { return loadFromCache(); }
    QCoro::Task<> refreshMovies() { return loadFromCache(); }

    // Publishes the movie, then writes it into the box under its own id and runs a pass.
    // Fails as the catalogue write fails; the box is then left untouched. A failure after
    // the catalogue took the movie is logged and given in the outcome.
    QCoro::Task<PublishOutcome> uploadMovie(Movie movie);

protected:
    QString imageOf(const Movie& movie) const override { return movie.posterUrl; }
    PosterCategory category() const override { return PosterCategory::movies; }

private:
    FirestoreService firestore_;
};
