#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "app/models/identity/identity_enums.h"
#include "app/models/identity/media_metadata.h"
#include "app/models/posters/collection.h"
#include "app/models/posters/collection_movie.h"
#include "app/models/posters/episode.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/series.h"

// One row of the continue-watching list.
struct MediaViewModel {
    QString id{};  // the viewing record's media id
    MediaItemType itemType = MediaItemType::movie;
    std::optional<Movie> movie{};      // movie rows
    std::optional<Series> series{};    // series and episode rows
    std::optional<Episode> episode{};  // episode rows
    std::optional<CollectionMovie> collectionMovie{};
    QString title{};
    QString imageUrl{};
    QStringList djNames{};
    std::optional<double> watchProgress{};
    qint64 lastPosition = 0;  // milliseconds

    // A collection row: no catalogue record, the collection's first poster ("" without one).
    [[nodiscard]] static MediaViewModel fromCollection(const Collection& collection,
                                                       const MediaMetadata& metadata);
};
