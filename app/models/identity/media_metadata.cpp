/*
 * Builds the viewing state of a media item from a document map and turns it back into one. Reading
 * goes through the mapread rules, which decide per key whether a missing value is an error, while
 * writing lists every member but the id.
 */
#include "app/models/identity/media_metadata.h"

#include "app/models/map_view/map_rules.h"
#include "app/models/map_view/map_write.h"

MediaMetadata MediaMetadata::fromFirestore(const MapView& map, const QString& id,
                                           MediaItemType fallbackItemType) {
    return mapread::withContext("MediaMetadata", id, [&] {
        MediaMetadata metadata;
        metadata.id = id;
        // The item type alone can't fail the read: a missing, misspelt or wrongly typed value
        // gives the caller's fallback.
        metadata.itemType =
            EnumParser::parse(map.value("itemType"), enumValues<MediaItemType>(), fallbackItemType);
        metadata.watchProgress = mapread::optionalNumber(map, "watchProgress");
        // Must be present and an integer; even 1500.0 held as a double throws.
        metadata.lastPosition = mapread::requiredInt(map, "lastPosition");
        metadata.userRating = mapread::optionalNumber(map, "userRating");
        metadata.isDownloaded = mapread::requiredBool(map, "isDownloaded");
        metadata.isWatchList = mapread::requiredBool(map, "isWatchList");
        metadata.isLiked = mapread::requiredBool(map, "isLiked");
        metadata.lastViewed = mapread::optionalTimestamp(map, "lastViewed");
        metadata.updatedAt = mapread::optionalTimestamp(map, "updatedAt");
        metadata.isDirty = mapread::flag(map, "isDirty");
        return metadata;
    });
}

// Unset optional members still get their key in the map. The id has to be passed to fromFirestore
// separately when the map is read back.
QVariantMap MediaMetadata::toMap() const {
    return {
        {QStringLiteral("itemType"), mapwrite::name(itemType)},
        {QStringLiteral("watchProgress"), mapwrite::optional(watchProgress)},
        {QStringLiteral("lastPosition"), lastPosition},
        {QStringLiteral("userRating"), mapwrite::optional(userRating)},
        {QStringLiteral("isDownloaded"), isDownloaded},
        {QStringLiteral("isWatchList"), isWatchList},
        {QStringLiteral("isLiked"), isLiked},
        {QStringLiteral("lastViewed"), mapwrite::optional(lastViewed)},
        {QStringLiteral("updatedAt"), mapwrite::optional(updatedAt)},
        {QStringLiteral("isDirty"), isDirty},
    };
}

MediaMetadata MediaMetadata::copyWith() const {
    MediaMetadata copy = *this;
    copy.isDirty = true;
    return copy;
}
