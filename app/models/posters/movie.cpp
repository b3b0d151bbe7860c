/*
 * Converts a movie between its map form and the Movie struct by layering the movie's own entries
 * on those handled by BasePosterModel. Reading fills the base part first and then the movie
 * fields, all inside withContext so that an error carries the movie's id.
 */
#include "app/models/posters/movie.h"

#include "app/models/map_view/map_rules.h"
#include "app/models/map_view/map_write.h"

Movie Movie::fromFirestore(const MapView& map, const QString& id) {
    return mapread::withContext("Movie", id, [&] {
        Movie movie;
        // The cast assigns only the base part of the movie, since a BasePosterModel cannot be
        // assigned to a Movie as a whole.
        static_cast<BasePosterModel&>(movie) =
            BasePosterModel::fromFirestore(map, id, PosterCategory::movies);
        // Must follow the base assignment, which overwrites isDirty along with the other base
        // fields.
        movie.isDirty = false;
        movie.djName = mapread::text(map, "djName");
        movie.posterUrl = mapread::text(map, "posterUrl");
        movie.videoPath = mapread::text(map, "videoPath");
        movie.duration = mapread::text(map, "duration");
        movie.fileSize = mapread::text(map, "fileSize");
        movie.b2FileId = mapread::optionalText(map, "b2FileId");
        return movie;
    });
}

QVariantMap Movie::toMap() const {
    // Starts from the base map; an insert below would replace a base entry that had the same key.
    QVariantMap map = BasePosterModel::toMap();
    map.insert(QStringLiteral("djName"), djName);
    map.insert(QStringLiteral("posterUrl"), posterUrl);
    map.insert(QStringLiteral("videoPath"), videoPath);
    map.insert(QStringLiteral("duration"), duration);
    map.insert(QStringLiteral("fileSize"), fileSize);
    map.insert(QStringLiteral("b2FileId"), mapwrite::optional(b2FileId));
    return map;
}
