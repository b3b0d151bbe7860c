#pragma once

#include "app/models/identity/media_metadata.h"
#include "app/models/identity/purchases.h"
#include "app/models/identity/users.h"
#include "app/models/posters/collection.h"
#include "app/models/posters/episode.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/season.h"
#include "app/models/posters/series.h"

namespace kv::test {

// Records with every field set to a value other than its default (map-only fields and
// the dirty flag of catalogue records left empty, as a box read gives them).
Movie sampleMovie(const QString& id = "m1");
Series sampleSeries(const QString& id = "s1");
Collection sampleCollection(const QString& id = "c1");
Season sampleSeason(const QString& id, const QString& seriesId, qint64 number);
Episode sampleEpisode(const QString& id, const QString& seriesId, const QString& seasonId,
                      qint64 number);
Users sampleUser();
MediaMetadata sampleMetadata(const QString& id = "s1:sea1:e1");
Purchases samplePurchase(const QString& itemId = "c1");

}  // namespace kv::test
