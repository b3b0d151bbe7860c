/*
 * Supplies the fixed DJ and genre choices of the upload forms, updates the picked genres and fills
 * a new title's common fields. The two lists are built once, on first use, and handed out by
 * reference, while a genre change works on its own copy and returns it.
 */
#include "app/utils/upload_choices.h"

const QStringList& suggestedDjNames() {
    static const QStringList names{"Dj Vornik", "Dj Qeltra", "Dj Brumzo",
                                   "Dj Tazzel", "Dj Yorvo",  "Dj Glimbe"};
    return names;
}

const QStringList& genreChoices() {
    static const QStringList genres{
        "Action",       "Adventure", "Bollywood",  "Comedy",    "Crime",    "Drama",
        "Fantasy",      "Gangster",  "Historical", "Hollywood", "Horror",   "Kung-Fu",
        "Martial Arts", "Mystery",   "Romance",    "Sci-Fi",    "Thriller", "War"};
    return genres;
}

bool djChipSelected(const QString& djText, const QString& chipName) {
    // Only the typed text is trimmed: " dj yorvo " matches the chip "Dj Yorvo".
    return djText.trimmed().toLower() == chipName.toLower();
}

QStringList toggledGenres(QStringList genres, const QString& genre, bool selected) {
    // Removing first rules out duplicates: selecting "Drama" again in Drama, War gives War, Drama.
    genres.removeAll(genre);
    if (selected) genres.append(genre);
    return genres;
}

void fillPublishedPoster(BasePosterModel& record, const QString& id, PosterCategory category,
                         const QString& title, const QString& uploaderId, qint64 price,
                         const UploadChoices& choices, const QDateTime& now) {
    // Meant for a new record: on an existing one this would also reset the counters, the rating
    // and the creation time.
    record.id = id;
    record.category = category;
    record.title = title;
    record.status = choices.status;
    record.clipUrl = QString();
    record.contentRating = choices.contentRating;
    record.quality = choices.quality;
    record.uploaderId = uploaderId;
    record.genres = choices.genres;
    record.price = price;
    record.likes = 0;
    record.views = 0;
    record.purchases = 0;
    record.rating = 0.0;
    record.isPopular = choices.isPopular;
    record.isTrending = choices.isTrending;
    record.createdAt = now;
    record.updatedAt = now;
    record.isDirty = false;
}
