#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

#include "app/models/posters/base_poster_model.h"

struct Series : BasePosterModel {
    QString djName{};
    QString posterUrl{};
    qint64 seasonsCount = 0;
    std::optional<QString> b2PosterId{};  // map form only
    std::optional<QString> b2ClipId{};    // map form only

    // Throws RecordError naming the series.
    [[nodiscard]] static Series fromFirestore(const MapView& map, const QString& id);
    [[nodiscard]] QVariantMap toMap() const;
};
