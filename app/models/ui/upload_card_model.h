#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "app/models/posters/poster_enums.h"

// One card of the admin upload list.
struct UploadCardModel {
    QString id{};
    QString imageUrl{};  // a collection's first poster path, "" when it has none
    QString title{};     // title-cased
    PosterCategory category = PosterCategory::movies;
    PosterStatus status = PosterStatus::Public;
    qint64 views = 0;
    qint64 likes = 0;
    qint64 purchases = 0;
    QDateTime createdAt{};
    QStringList genres{};
};
