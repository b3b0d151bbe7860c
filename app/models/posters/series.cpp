/*
 * Converts a series between its map form and the Series struct, with BasePosterModel handling the
 * shared part in both directions. The series' own entries are added afterwards, and a failed read
 * reports the series' id through withContext.
 */
#include "app/models/posters/series.h"

#include "app/models/map_view/map_rules.h"
#include "app/models/map_view/map_write.h"

Series Series::fromFirestore(const MapView& map, const QString& id) {
    return mapread::withContext("Series", id, [&] {
        Series series;
        // Replaces only the base part of the series; the fields declared in Series are untouched.
        static_cast<BasePosterModel&>(series) =
            BasePosterModel::fromFirestore(map, id, PosterCategory::series);
        // Has to come after the base assignment, which also sets isDirty.
        series.isDirty = false;
        series.djName = mapread::text(map, "djName");
        series.posterUrl = mapread::text(map, "posterUrl");
        series.seasonsCount = mapread::lenientInt(map, "seasonsCount");
        series.b2PosterId = mapread::optionalText(map, "b2PosterId");
        series.b2ClipId = mapread::optionalText(map, "b2ClipId");
        return series;
    });
}

QVariantMap Series::toMap() const {
    QVariantMap map = BasePosterModel::toMap();
    map.insert(QStringLiteral("djName"), djName);
    map.insert(QStringLiteral("posterUrl"), posterUrl);
    map.insert(QStringLiteral("seasonsCount"), seasonsCount);
    // Both b2 keys are inserted even when their optionals are empty.
    map.insert(QStringLiteral("b2PosterId"), mapwrite::optional(b2PosterId));
    map.insert(QStringLiteral("b2ClipId"), mapwrite::optional(b2ClipId));
    return map;
}
