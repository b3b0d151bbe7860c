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
    return djText.trimmed().toLower() == chipName.toLower();
}

QStringList toggledGenres(QStringList genres, const QString& genre, bool selected) {
    genres.removeAll(genre);
    if (selected) genres.append(genre);
    return genres;
}
