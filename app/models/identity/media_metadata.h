#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "app/models/identity/identity_enums.h"
#include "app/models/map_view/map_view.h"

// The user's viewing state of one media item (document users/{uid}/media_metadata/{id},
// box "userMediaMetadataBox" under the media id).
struct MediaMetadata {
    QString id{};  // the media id, never a document field
    MediaItemType itemType = MediaItemType::movie;
    std::optional<double> watchProgress{};  // 0 to 1
    qint64 lastPosition = 0;                // milliseconds
    std::optional<double> userRating{};
    bool isDownloaded = false;
    bool isWatchList = false;
    bool isLiked = false;
    std::optional<QDateTime> lastViewed{};
    std::optional<QDateTime> updatedAt{};
    bool isDirty = false;  // kept in the box too, see Users

    // `fallbackItemType` stands for a missing or unknown "itemType". Throws RecordError.
    [[nodiscard]] static MediaMetadata fromFirestore(const MapView& map, const QString& id,
                                                     MediaItemType fallbackItemType);
    [[nodiscard]] QVariantMap toMap() const;
    // A copy marked dirty.
    [[nodiscard]] MediaMetadata copyWith() const;
};
