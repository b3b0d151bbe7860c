#pragma once

#include <QString>

// One movie of the collection being assembled: what its card holds. The picked files are
// kept as paths; nothing is read or copied before publishing.
struct MovieUploadData {
    QString id;  // a UUID made when the entry is added; names the entry's objects
    QString title;
    double price = 0.0;  // as read from the card's field, possibly negative or not finite
    QString posterPath;  // empty: none picked
    QString videoPath;
    QString duration = QStringLiteral("00:00");

    // A new entry with its own id and nothing filled in.
    [[nodiscard]] static MovieUploadData create();
    // What ticks the Movies step: a title (spaces count), a poster and a video.
    [[nodiscard]] bool isComplete() const;
};
