#pragma once

// The texts of the search screen, apart from its widgets: the state it shows, the query's
// runs in a title, the "Did you mean?" suggestions and a result's detail line.

#include <QList>
#include <QString>
#include <QStringList>

#include "app/providers/catalogue/search_result.h"

class SearchProvider;

namespace SearchText {

enum class SearchState { trending, loading, results, empty };

// Loading first, then no query (trending), then results, else empty.
[[nodiscard]] SearchState searchState(const SearchProvider& search);

struct Run {
    QString text;
    bool match = false;
    bool operator==(const Run&) const = default;
};
// `title` cut into plain runs and matches of `query`, found left to right without overlap
// and without regard to case. Matches are found in the title itself, not in a lower-cased
// copy (whose length can differ, as for U+0130), so each run is a whole part of the title.
[[nodiscard]] QList<Run> highlightRuns(const QString& title, const QString& query);

// At most three suggestions: both variants of every table key that the lower-cased query
// contains or that contains it, in table order, each once.
[[nodiscard]] QStringList suggestionsFor(const QString& query);

// "<genre> • <duration>", "<genre> • <n> Seasons" or "<DJs> • <n> Movies"; the genre is the
// first non-empty one, else "N/A".
[[nodiscard]] QString detailLine(const SearchResult& result);

// The poster path a row shows: the poster, for a collection its first; empty for none.
[[nodiscard]] QString posterPath(const SearchResult& result);

}  // namespace SearchText
