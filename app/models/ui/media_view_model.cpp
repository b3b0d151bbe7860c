/*
 * Builds a list row from a collection and its viewing record, taking the id and progress from the
 * record.
 */
#include "app/models/ui/media_view_model.h"

MediaViewModel MediaViewModel::fromCollection(const Collection& collection,
                                              const MediaMetadata& metadata) {
    MediaViewModel row;
    row.id = metadata.id;
    row.itemType = MediaItemType::collection;
    row.title = collection.title;
    // first() must not be called on an empty list, hence the check.
    row.imageUrl = collection.posterUrls.isEmpty() ? QString() : collection.posterUrls.first();
    row.djNames = collection.djNames;
    row.watchProgress = metadata.watchProgress;
    row.lastPosition = metadata.lastPosition;
    return row;
}
