#include "app/providers/posters/collections_provider.h"

#include <QHash>
#include <QPointer>

#include "app/providers/posters/movies_provider.h"

namespace {

void shareIfEqual(QString& text, const QString& shared) {
    if (!text.isSharedWith(shared) && text == shared) text = shared;
}

// Hands each collection's movies the equal texts of the same movie's record, and its posters
// the equal posters of its movies.
void shareMovieTexts(QList<Collection>& collections, const QList<Movie>& movies) {
    QHash<QString, const Movie*> byId;
    byId.reserve(movies.size());
    for (const Movie& movie : movies) byId.insert(movie.id, &movie);
    for (Collection& collection : collections) {
        for (CollectionMovie& movie : collection.movies) {
            const auto found = byId.constFind(movie.movieId);
            if (found == byId.constEnd()) continue;
            const Movie& record = **found;
            shareIfEqual(movie.movieId, record.id);
            shareIfEqual(movie.movieName, record.title);
            shareIfEqual(movie.posterUrl, record.posterUrl);
            shareIfEqual(movie.videoPath, record.videoPath);
            shareIfEqual(movie.fileSize, record.fileSize);
            shareIfEqual(movie.duration, record.duration);
        }
        // Through const access first: a list shared with another record is not copied for
        // nothing.
        const QStringList& posters = collection.posterUrls;
        for (qsizetype i = 0; i < posters.size(); ++i) {
            for (const CollectionMovie& movie : std::as_const(collection.movies)) {
                if (posters[i].isSharedWith(movie.posterUrl) || posters[i] != movie.posterUrl)
                    continue;
                collection.posterUrls[i] = movie.posterUrl;
                break;
            }
        }
    }
}

}  // namespace

CollectionsProvider::CollectionsProvider(kv::BoxStore& store, FirestoreService firestore,
                                         QObject* parent)
    : BaseContentProvider<Collection>(QString::fromLatin1(BoxService::kCollectionsBox), store,
                                      parent),
      firestore_(std::move(firestore)) {
    followProcessSync(store);
}

void CollectionsProvider::shareTextsWith(const MoviesProvider& movies) {
    movies_ = &movies;
}

CollectionsProvider::RecordsHook CollectionsProvider::beforeKeeping() const {
    if (!movies_ || movies_->readRecords().isEmpty()) return {};
    return [movies = movies_->readRecords()](QList<Collection>& collections) {
        shareMovieTexts(collections, movies);
    };
}

std::optional<CollectionMovie> CollectionsProvider::getCollectionMovie(
    const QString& collectionId, const QString& movieId) const {
    const std::optional<Collection> collection = findById(collectionId);
    if (!collection) return std::nullopt;
    for (const CollectionMovie& movie : collection->movies) {
        if (movie.movieId == movieId) return movie;
    }
    return std::nullopt;
}

QStringList CollectionsProvider::djArtists() const {
    QStringList out;
    for (const Collection& collection : items_) appendDistinct(out, collection.djNames);
    return out;
}

QCoro::Task<> CollectionsProvider::uploadCollection(Collection collection) {
    QPointer<ContentProviderBase> self(this);
    const QString documentId = co_await firestore_.uploadCollection(collection);
    if (!self) co_return;
    // The box keeps the document's id, so the next sync finds this record instead of adding
    // the document beside it.
    collection.id = documentId;
    QList<Collection> written;
    written.append(collection);
    co_await boxes_.saveAll<Collection>(boxName_, written,
                                        [](const Collection& item) { return item.id; });
    co_await applyFiltersAndSort();
}
