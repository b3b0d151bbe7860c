#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "app/models/map_view/map_view.h"
#include "app/models/posters/poster_enums.h"

struct Season {
    QString id{};
    qint64 seasonNumber = 0;
    qint64 episodesCount = 0;
    qint64 price = 0;  // whole KES
    qint64 purchases = 0;
    QString seriesId{};
    QString seriesTitle{};
    PosterStatus status = PosterStatus::draft;
    std::optional<QDateTime> createdAt{};  // a map read always sets it
    std::optional<QDateTime> updatedAt{};

    // Throws RecordError naming the season.
    [[nodiscard]] static Season fromFirestore(const MapView& map, const QString& id);
    // No "updatedAt".
    [[nodiscard]] QVariantMap toMap() const;
};
