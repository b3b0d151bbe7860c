#pragma once

#include <QCoroTask>
#include <QPointer>

#include "app/models/context/load_context.h"
#include "app/models/posters/collection.h"
#include "app/providers/posters/base_content_provider.h"
#include "app/providers/posters/publish_outcome.h"
#include "app/services/firestore_service.h"

class MoviesProvider;

// The collections catalogue ("collectionsBox").
class CollectionsProvider : public BaseContentProvider<Collection> {
public:
    explicit CollectionsProvider(kv::BoxStore& store = kv::BoxStore::instance(),
                                 FirestoreService firestore = FirestoreService(),
                                 QObject* parent = nullptr);

    [[nodiscard]] std::optional<Collection> getCollectionById(const QString& id) const {
        return findById(id);
    }
    // The movie `movieId` of collection `collectionId` in the current list, or nullopt.
    [[nodiscard]] std::optional<CollectionMovie> getCollectionMovie(const QString& collectionId,
                                                                    const QString& movieId) const;
    [[nodiscard]] QList<Collection> getSimilarCollections(const Collection& collection) const {
        return getSimilar(collection);
    }
    [[nodiscard]] QStringList djArtists() const;
    [[nodiscard]] QHash<QString, Collection> allCollectionMap() const { return allMap(); }

    QCoro::Task<> loadMovies(const LoadContext& /*unused*/) { return loadFromCache(); }

    // Publishes the collection, then writes it into the box and runs a pass. Fails as the
    // catalogue write fails; a failure after the catalogue took the collection is logged and
    // given in the outcome.
    QCoro::Task<PublishOutcome> uploadCollection(Collection collection);

    // From the next read on, the texts of the collections' movies that equal those of the
    // same movie's record in `movies` (read by then) are kept once, shared with it. `movies`
    // may go away first.
    void shareTextsWith(const MoviesProvider& movies);

protected:
    std::shared_ptr<const kv::box::KnownTexts> knownTexts() const override;
    QString imageOf(const Collection& collection) const override {
        return collection.posterUrls.isEmpty() ? QString() : collection.posterUrls.first();
    }
    PosterCategory category() const override { return PosterCategory::collections; }

private:
    FirestoreService firestore_;
    QPointer<const MoviesProvider> movies_;
};
