/*
 * Reads and writes a collection: the shared title fields plus its own, with the movies as a nested
 * list of maps. Reading is all or nothing, as one bad movie fails the whole collection, and the
 * error text gains context on its way out through readMovies() and withContext().
 */
#include "app/models/posters/collection.h"

#include "app/models/map_view/map_rules.h"
#include "app/models/map_view/map_write.h"

namespace {

QList<CollectionMovie> readMovies(const ValueView& value) {
    QList<CollectionMovie> movies;
    if (value.isAbsent()) return movies;
    if (value.kind() != ValueKind::List) {
        throw mapread::wrongType("movies", QStringLiteral("a list of maps"), value);
    }
    const QList<ValueView> elements = value.toList();
    movies.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (elements[i].kind() != ValueKind::Map) {
            throw mapread::wrongType("movies", QStringLiteral("a list of maps"), elements[i]);
        }
        try {
            movies.append(CollectionMovie::fromMap(elements[i].toMap()));
        } catch (const RecordError& error) {
            // The index counts from 0, so a fault in the third movie of "c1" ends up as:
            // Collection "c1": movie 2: followed by the cause.
            throw RecordError(QStringLiteral("movie %1: %2").arg(i).arg(error.message()));
        }
    }
    return movies;
}

}  // namespace

Collection Collection::fromFirestore(const MapView& map, const QString& id) {
    return mapread::withContext("Collection", id, [&] {
        Collection collection;
        static_cast<BasePosterModel&>(collection) =
            BasePosterModel::fromFirestore(map, id, PosterCategory::collections);
        // The base reader has already checked the stored flag, so a wrong type still throws; a
        // valid value is dropped.
        collection.isDirty = false;
        collection.movies = readMovies(map.value("movies"));
        // A stored count wins even if it differs from the list: 5 stays 5 with three movies.
        // Without one, three movies give 3, so the movies must be read first.
        if (!map.value("collectionCount").isAbsent()) {
            collection.collectionCount = mapread::strictInt(map, "collectionCount");
        } else {
            collection.collectionCount = collection.movies.size();
        }
        collection.djNames = mapread::textList(map, "djNames");
        collection.posterUrls = mapread::textList(map, "posterUrls");
        return collection;
    });
}

QVariantMap Collection::toMap() const {
    QVariantMap map = BasePosterModel::toMap();
    map.insert(QStringLiteral("collectionCount"), collectionCount);
    map.insert(QStringLiteral("djNames"), mapwrite::list(djNames));
    map.insert(QStringLiteral("posterUrls"), mapwrite::list(posterUrls));
    QVariantList movieMaps;
    movieMaps.reserve(movies.size());
    for (const CollectionMovie& movie : movies) {
        QVariantMap movieMap = movie.toJson();
        // toJson() leaves this key out, and fromMap() would otherwise read the size back as an
        // empty text.
        movieMap.insert(QStringLiteral("fileSize"), movie.fileSize);
        movieMaps.append(movieMap);
    }
    map.insert(QStringLiteral("movies"), movieMaps);
    return map;
}
