#pragma once

#include <variant>

#include "app/models/posters/collection.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/series.h"

// A title found by the search: a record of one of the three catalogues, kept whole so
// that a result row can show what its kind shows (a movie's poster, a collection's DJs).
using SearchResult = std::variant<Movie, Series, Collection>;

// The fields every kind shares.
[[nodiscard]] inline const BasePosterModel& posterOf(const SearchResult& result) {
    return std::visit([](const auto& title) -> const BasePosterModel& { return title; }, result);
}
