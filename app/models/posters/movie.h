#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

#include "app/models/posters/base_poster_model.h"

struct Movie : BasePosterModel {
    QString djName{};
    QString posterUrl{};                // stored image path
    QString videoPath{};                // object key of the video
    QString duration{};                 // shown verbatim
    QString fileSize{};                 // shown verbatim ("512 MB")
    std::optional<QString> b2FileId{};  // map form only

    // Throws RecordError naming the movie.
    [[nodiscard]] static Movie fromFirestore(const MapView& map, const QString& id);
    [[nodiscard]] QVariantMap toMap() const;
};
