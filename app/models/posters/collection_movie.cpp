/*
 * Reads and writes one movie of a collection's list. Both directions use the same keys, except
 * that fileSize is read here but added on writing by Collection::toMap().
 */
#include "app/models/posters/collection_movie.h"

#include "app/models/map_view/map_rules.h"
#include "app/models/map_view/map_write.h"

CollectionMovie CollectionMovie::fromMap(const MapView& map) {
    CollectionMovie movie;
    movie.movieId = mapread::text(map, "movieId");
    movie.movieName = mapread::text(map, "movieName");
    movie.posterUrl = mapread::text(map, "posterUrl");
    // Accepts doubles, unlike the price of a full title: 150.75 reads as 150.
    movie.price = mapread::lenientInt(map, "price");
    movie.status =
        EnumParser::parse(map.value("status"), enumValues<PosterStatus>(), PosterStatus::Public);
    movie.videoPath = mapread::text(map, "videoPath");
    movie.fileSize = mapread::text(map, "fileSize");
    movie.duration = mapread::text(map, "duration");
    // Stays empty when missing or null, distinct from an empty text; toJson() writes the empty
    // case as null, so it survives a round trip.
    movie.b2FileId = mapread::optionalText(map, "b2FileId");
    return movie;
}

QVariantMap CollectionMovie::toJson() const {
    return {
        {QStringLiteral("movieId"), movieId},
        {QStringLiteral("movieName"), movieName},
        {QStringLiteral("posterUrl"), posterUrl},
        {QStringLiteral("price"), price},
        {QStringLiteral("status"), mapwrite::name(status)},
        {QStringLiteral("videoPath"), videoPath},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("b2FileId"), mapwrite::optional(b2FileId)},
    };
}
