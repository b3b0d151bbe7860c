/*
 * Converts an episode between its string-keyed map form and the Episode struct. Reading runs
 * inside mapread::withContext, which gets the record kind and id so that a failure can name the
 * episode; writing builds a new map from the struct's fields. The two directions are not mirror
 * images, because the set of keys read differs from the set written.
 */
#include "app/models/posters/episode.h"

#include "app/models/map_view/map_rules.h"
#include "app/models/map_view/map_write.h"

Episode Episode::fromFirestore(const MapView& map, const QString& id) {
    return mapread::withContext("Episode", id, [&] {
        Episode episode;
        // The id comes from the caller, not from the map, so an "id" entry in the map has no
        // effect here.
        episode.id = id;
        episode.episodeNumber = mapread::lenientInt(map, "episodeNumber");
        episode.seasonNumber = mapread::lenientInt(map, "seasonNumber");
        episode.seasonId = mapread::text(map, "seasonId");
        episode.seriesId = mapread::text(map, "seriesId");
        episode.title = mapread::text(map, "title");
        episode.videoPath = mapread::text(map, "videoPath");
        episode.fileSize = mapread::text(map, "fileSize");
        episode.duration = mapread::text(map, "duration");
        // A status that names no PosterStatus value becomes draft, so an unrecognised episode does
        // not come out as public.
        episode.status =
            EnumParser::parse(map.value("status"), enumValues<PosterStatus>(), PosterStatus::draft);
        // A map without a creation time gets the current time, so reading it twice can give two
        // different values; updatedAt has no such fallback and can stay empty.
        episode.createdAt = mapread::dateTimeOrNow(map, "createdAt");
        episode.updatedAt = mapread::dateTime(map, "updatedAt");
        return episode;
    });
}

QVariantMap Episode::toMap() const {
    // The status is written as its name, for example "public" for PosterStatus::Public. The
    // "createdAt" and "b2FileId" keys are in the map even when their optionals are empty.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("episodeNumber"), episodeNumber},
        {QStringLiteral("seasonNumber"), seasonNumber},
        {QStringLiteral("seasonId"), seasonId},
        {QStringLiteral("seriesId"), seriesId},
        {QStringLiteral("videoPath"), videoPath},
        {QStringLiteral("fileSize"), fileSize},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("status"), mapwrite::name(status)},
        {QStringLiteral("createdAt"), mapwrite::optional(createdAt)},
        {QStringLiteral("b2FileId"), mapwrite::optional(b2FileId)},
    };
}
