/*
 * Pure functions that turn the search holder's state, a query or a single result into what the
 * screen shows. They keep nothing between calls: each works from its arguments, and the
 * suggestions also from a constant table. A result is a variant, so the last two functions try
 * Movie and Series with get_if and take what remains as a Collection; a further alternative in the
 * variant would make std::get throw there.
 */
#include "app/screens/viewer/search/search_text.h"

#include <array>

#include "app/providers/catalogue/search_provider.h"

namespace SearchText {

namespace {

struct Suggestion {
    // Compared with a lower-cased query, so a key has to be lower case itself to match.
    const char* key;
    std::array<const char*, 2> variants;
};

// Order matters: suggestions keep the table's order and only the first three are shown.
constexpr std::array<Suggestion, 10> kSuggestions{{
    {"afrobeat", {"afrobeats", "afro beats"}},
    {"bongo", {"bongo flava", "bongo music"}},
    {"amapiano", {"amapiano mix", "piano"}},
    {"gospel", {"gospel music", "christian"}},
    {"hiphop", {"hip hop", "rap"}},
    {"reggae", {"reggae music", "dancehall"}},
    {"kenyan", {"kenya", "nairobi"}},
    {"movie", {"movies", "film"}},
    {"series", {"tv series", "show"}},
    {"collection", {"playlist", "mix"}},
}};

QString firstGenre(const QStringList& genres) {
    for (const QString& genre : genres) {
        if (!genre.isEmpty()) return genre;
    }
    return QStringLiteral("N/A");
}

}  // namespace

// The order of the tests decides: while a search runs, results still held from before count for
// nothing.
SearchState searchState(const SearchProvider& search) {
    if (search.isLoading()) return SearchState::loading;
    if (search.query().isEmpty()) return SearchState::trending;
    if (!search.results().isEmpty()) return SearchState::results;
    return SearchState::empty;
}

QList<Run> highlightRuns(const QString& title, const QString& query) {
    // An empty query matches everywhere with length zero, so `from` would stop advancing and the
    // loop below would never end.
    if (query.isEmpty()) return {Run{title, false}};
    QList<Run> runs;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = title.indexOf(query, from, Qt::CaseInsensitive);
        if (at < 0) break;
        // Skips the empty plain run between touching matches: "Banana" with "an" gives "B", "an",
        // "an", "a", the matches marked.
        if (at > from) runs.append({title.mid(from, at - from), false});
        runs.append({title.mid(at, query.size()), true});
        from = at + query.size();
    }
    if (from < title.size()) runs.append({title.mid(from), false});
    return runs;
}

QStringList suggestionsFor(const QString& query) {
    const QString lower = query.toLower();
    QStringList out;
    if (lower.isEmpty()) return out;
    for (const Suggestion& suggestion : kSuggestions) {
        const QString key = QString::fromLatin1(suggestion.key);
        // Works both ways, so a half-typed word matches too: "mo" lies in "movie" and gives
        // "movies" and "film".
        if (!lower.contains(key) && !key.contains(lower)) continue;
        for (const char* variant : suggestion.variants) {
            const QString text = QString::fromLatin1(variant);
            if (!out.contains(text)) out.append(text);
        }
    }
    // Cut only after collecting: "o" gives "afrobeats", "afro beats" and "bongo flava", so the
    // second key loses a variant. A shorter list comes back whole.
    return out.mid(0, 3);
}

QString detailLine(const SearchResult& result) {
    const QString dot = QStringLiteral(" • ");
    if (const auto* movie = std::get_if<Movie>(&result))
        return firstGenre(movie->genres) + dot + movie->duration;
    if (const auto* series = std::get_if<Series>(&result))
        return firstGenre(series->genres) + dot +
               QStringLiteral("%1 Seasons").arg(series->seasonsCount);
    const auto& collection = std::get<Collection>(result);
    return collection.djNames.join(QStringLiteral(", ")) + dot +
           QStringLiteral("%1 Movies").arg(collection.collectionCount);
}

QString posterPath(const SearchResult& result) {
    if (const auto* movie = std::get_if<Movie>(&result)) return movie->posterUrl;
    if (const auto* series = std::get_if<Series>(&result)) return series->posterUrl;
    const auto& collection = std::get<Collection>(result);
    // first() must not be called on an empty list.
    return collection.posterUrls.isEmpty() ? QString() : collection.posterUrls.first();
}

}  // namespace SearchText
