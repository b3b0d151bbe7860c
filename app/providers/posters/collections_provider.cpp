#include "app/providers/posters/collections_provider.h"

#include <QPointer>

#include "app/providers/posters/movies_provider.h"
#include "platform/log/log.h"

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

std::shared_ptr<const kv::box::KnownTexts> CollectionsProvider::knownTexts() const {
    if (!movies_ || movies_->readRecords().isEmpty()) return {};
    // A collection's movies repeat the ids, names and paths of the same movies' records.
    return std::make_shared<kv::box::KnownTexts>(
        [movies = movies_->readRecords()](kv::box::KnownTexts& known) {
            for (const Movie& movie : movies) {
                known.add(movie.id);
                known.add(movie.title);
                known.add(movie.posterUrl);
                known.add(movie.videoPath);
            }
        });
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

QCoro::Task<PublishOutcome> CollectionsProvider::uploadCollection(Collection collection) {
    QPointer<ContentProviderBase> self(this);
    const QString documentId = co_await firestore_.uploadCollection(collection);
    if (!self) co_return PublishOutcome{};
    // The box keeps the document's id, so the next sync finds this record instead of adding
    // the document beside it.
    collection.id = documentId;
    try {
        QList<Collection> written;
        written.append(collection);
        // Kept in a variable before it is awaited: GCC destroys the temporaries of a co_await
        // expression (the lambda's std::function and argument copies included) twice.
        auto saving = boxes_.saveAll<Collection>(boxName_, written,
                                                 [](const Collection& item) { return item.id; });
        co_await std::move(saving);
        co_await applyFiltersAndSort();
    } catch (const std::exception& error) {
        const QString failure = QString::fromUtf8(error.what());
        kv::log(
            QString::fromUtf8("⚠️ Collection published, but not kept on this device: %1: %2")
                .arg(collection.title, failure));
        co_return PublishOutcome{failure};
    }
    co_return PublishOutcome{};
}
