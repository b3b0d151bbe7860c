/*
 * Converts a season between its map form and the Season struct. Reading takes the id from the
 * caller and the rest from the map, under withContext so that errors name the season; writing
 * lists the fields in a new map.
 */
#include "app/models/posters/season.h"

#include "app/models/map_view/map_rules.h"
#include "app/models/map_view/map_write.h"

Season Season::fromFirestore(const MapView& map, const QString& id) {
    return mapread::withContext("Season", id, [&] {
        Season season;
        season.id = id;
        season.seasonNumber = mapread::lenientInt(map, "seasonNumber");
        season.episodesCount = mapread::lenientInt(map, "episodesCount");
        season.price = mapread::lenientInt(map, "price");
        season.purchases = mapread::lenientInt(map, "purchases");
        season.seriesId = mapread::text(map, "seriesId");
        season.seriesTitle = mapread::text(map, "seriesTitle");
        // A status that matches no PosterStatus name gives draft, the same value a
        // default-constructed Season has.
        season.status =
            EnumParser::parse(map.value("status"), enumValues<PosterStatus>(), PosterStatus::draft);
        // Falls back to the current time, so createdAt is set after every successful read, while
        // updatedAt may stay empty.
        season.createdAt = mapread::dateTimeOrNow(map, "createdAt");
        season.updatedAt = mapread::dateTime(map, "updatedAt");
        return season;
    });
}

QVariantMap Season::toMap() const {
    // "createdAt" is always a key of the result, even when the season has no creation time; the
    // status is written as its text, such as "draft".
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("seasonNumber"), seasonNumber},
        {QStringLiteral("episodesCount"), episodesCount},
        {QStringLiteral("price"), price},
        {QStringLiteral("purchases"), purchases},
        {QStringLiteral("seriesId"), seriesId},
        {QStringLiteral("seriesTitle"), seriesTitle},
        {QStringLiteral("status"), mapwrite::name(status)},
        {QStringLiteral("createdAt"), mapwrite::optional(createdAt)},
    };
}
