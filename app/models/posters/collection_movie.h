#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

#include "app/models/map_view/map_view.h"
#include "app/models/posters/poster_enums.h"

// One movie of a collection, held inside its `Collection`.
struct CollectionMovie {
    QString movieId{};
    QString movieName{};
    QString posterUrl{};
    qint64 price = 0;  // whole KES
    PosterStatus status = PosterStatus::Public;
    QString videoPath{};
    QString fileSize{};
    QString duration{};
    std::optional<QString> b2FileId{};  // map form only

    // Throws RecordError.
    [[nodiscard]] static CollectionMovie fromMap(const MapView& map);
    // The record's JSON form (no "fileSize").
    [[nodiscard]] QVariantMap toJson() const;
};
