#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "app/models/posters/base_poster_model.h"
#include "app/models/posters/collection_movie.h"

struct Collection : BasePosterModel {
    qint64 collectionCount = 0;  // number of movies
    QStringList djNames{};
    QList<CollectionMovie> movies{};
    QStringList posterUrls{};

    // Throws RecordError naming the collection.
    [[nodiscard]] static Collection fromFirestore(const MapView& map, const QString& id);
    // Each movie is written in its full form (`CollectionMovie::toJson` and "fileSize"), so
    // that it reads back with its id.
    [[nodiscard]] QVariantMap toMap() const;
};
