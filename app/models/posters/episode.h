#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "app/models/map_view/map_view.h"
#include "app/models/posters/poster_enums.h"

struct Episode {
    QString id{};
    qint64 episodeNumber = 0;
    qint64 seasonNumber = 0;
    QString seasonId{};
    QString seriesId{};
    QString title{};
    QString videoPath{};
    QString fileSize{};
    QString duration{};
    PosterStatus status = PosterStatus::draft;
    std::optional<QDateTime> createdAt{};  // a map read always sets it
    std::optional<QDateTime> updatedAt{};
    std::optional<QString> b2FileId{};  // written by toMap, never read

    // Throws RecordError naming the episode.
    [[nodiscard]] static Episode fromFirestore(const MapView& map, const QString& id);
    // No "updatedAt".
    [[nodiscard]] QVariantMap toMap() const;
};
