#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "app/models/map_view/map_view.h"
#include "app/models/posters/poster_enums.h"

// The fields every catalogue title shares. Records are built once (by a reader, a box read
// or an upload form) and never changed afterwards: a changed title is a new value.
struct BasePosterModel {
    QString id{};
    PosterCategory category = PosterCategory::movies;
    QString title{};
    PosterStatus status = PosterStatus::Public;
    QString clipUrl{};  // stored path of the short clip
    ContentRating contentRating = ContentRating::ge;
    VideoQuality quality = VideoQuality::hd_720p;
    QString uploaderId{};
    QStringList genres{};
    qint64 price = 0;  // whole KES
    qint64 likes = 0;
    qint64 views = 0;
    qint64 purchases = 0;
    double rating = 0.0;
    bool isPopular = false;
    bool isTrending = false;
    QDateTime createdAt{};
    std::optional<QDateTime> updatedAt{};
    bool isDirty = false;  // never stored in a box

    // The common fields of a title; `category` is the fallback of the category field. The
    // id is the caller's, never the map's. Throws RecordError.
    [[nodiscard]] static BasePosterModel fromFirestore(const MapView& map, const QString& id,
                                                       PosterCategory category);
    [[nodiscard]] QVariantMap toMap() const;
};
