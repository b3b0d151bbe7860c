/*
 * Serves lists drawn from the movies held by the generic base and publishes new ones. An upload
 * goes to Firestore first, then into the local box, then through a pass that reads the box again,
 * so the uploaded record reaches the lists by way of the box.
 */
#include "app/providers/posters/movies_provider.h"

#include <QPointer>

MoviesProvider::MoviesProvider(kv::BoxStore& store, FirestoreService firestore, QObject* parent)
    : BaseContentProvider<Movie>(QString::fromLatin1(BoxService::kMoviesBox), store, parent),
      firestore_(std::move(firestore)) {
    followProcessSync(store);
}

QList<Movie> MoviesProvider::findTrending() const {
    return filtered([](const Movie& movie) { return movie.isTrending; });
}

QStringList MoviesProvider::djArtists() const {
    QStringList out;
    for (const Movie& movie : items_) appendDistinct(out, {movie.djName});
    return out;
}

QCoro::Task<PublishOutcome> MoviesProvider::uploadMovie(Movie movie) {
    QPointer<ContentProviderBase> self(this);
    // Kept apart from the local steps below: an error here is rethrown to the caller, whereas a
    // later one is only returned, as the movie is already published.
    try {
        (void)co_await firestore_.uploadMovie(movie);
    } catch (const std::exception& error) {
        kv::log(
            QString::fromUtf8("❌ Provider upload error: %1").arg(QString::fromUtf8(error.what())));
        throw;
    }
    // The holder may have been destroyed during the wait, and the steps below use its members; the
    // movie is published all the same, so no failure is reported.
    if (!self) co_return PublishOutcome{};
    try {
        QList<Movie> written;
        written.append(movie);
        // Kept in a variable before it is awaited: GCC destroys the temporaries of a co_await
        // expression (the lambda's std::function and argument copies included) twice.
        auto saving =
            boxes_.saveAll<Movie>(boxName_, written, [](const Movie& item) { return item.id; });
        co_await std::move(saving);
        co_await applyFiltersAndSort();
    } catch (const std::exception& error) {
        const QString failure = QString::fromUtf8(error.what());
        kv::log(QString::fromUtf8("⚠️ Movie published, but not kept on this device: %1: %2")
                    .arg(movie.title, failure));
        co_return PublishOutcome{failure};
    }
    if (!self) co_return PublishOutcome{};
    kv::log(QString::fromUtf8("✅ Movie uploaded: %1").arg(movie.title));
    co_return PublishOutcome{};
}
