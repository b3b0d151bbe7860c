#pragma once

// How the player's composite media ids meet the signing service's replies. A season or
// collection reply lists its items by their own ids ("episodeId", "movieId"), which are the
// last part of the composite id: "series:season:episode" is listed as "episode", and
// "collection:movie" as "movie". The cache and the play queue are keyed by those ids.

#include <QString>
#include <optional>

#include "app/models/ui/video_player_args.h"

// The id that the item's group reply lists it under, or nullopt for an id that names no
// single item of a group (a bare series, season or collection id, or a movie).
[[nodiscard]] std::optional<QString> groupItemIdOf(const VideoPlayerArgs& args);

// The key under which the signing service caches this item's own URL and queue position:
// the group item id, else the first id.
[[nodiscard]] QString queueKeyOf(const VideoPlayerArgs& args);

// The composite id of the item listed as `nextItemId` in the same group as `args`' item.
[[nodiscard]] QString mediaIdAfter(const VideoPlayerArgs& args, const QString& nextItemId);
