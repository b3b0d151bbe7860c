#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "app/models/posters/base_poster_model.h"
#include "app/models/posters/poster_enums.h"

// The choices the upload forms offer for a DJ and for genres, and how their chips read.

[[nodiscard]] const QStringList& suggestedDjNames();
[[nodiscard]] const QStringList& genreChoices();

// A DJ chip is selected when the DJ text, trimmed, equals its name ignoring case.
[[nodiscard]] bool djChipSelected(const QString& djText, const QString& chipName);
// The genres with `genre` appended (selected) or removed (deselected): the order of picking
// is kept.
[[nodiscard]] QStringList toggledGenres(QStringList genres, const QString& genre, bool selected);

// What the upload forms of a series and a collection ask beside titles, files and prices.
struct UploadChoices {
    QStringList genres;  // in the order they were picked
    ContentRating contentRating = ContentRating::ge;
    VideoQuality quality = VideoQuality::hd_720p;
    PosterStatus status = PosterStatus::draft;
    bool isTrending = false;
    bool isPopular = false;
};

// The fields every published title shares: `choices`, no clip, counters and rating at 0,
// both stamps `now`, stored clean.
void fillPublishedPoster(BasePosterModel& record, const QString& id, PosterCategory category,
                         const QString& title, const QString& uploaderId, qint64 price,
                         const UploadChoices& choices, const QDateTime& now);
