#pragma once

// The filter keys, sort keys and the pure filter-and-sort pass of the catalogue holders.
// The pass runs on a worker thread over copies of immutable records, so it touches no
// shared state and may be called from any thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

#include "app/models/posters/collection.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/series.h"
#include "app/utils/record_list.h"

// One key set serves all three kinds; the per-kind names are aliases so that the sheets
// and chips are written once.
enum class CatalogueFilterType {
    isTrending,
    isPopular,
    status,
    genre,
    djName,
    contentRating,
    quality,
    premium,
    price,
};
using MovieFilterType = CatalogueFilterType;
using SeriesFilterType = CatalogueFilterType;
using CollectionsFilterType = CatalogueFilterType;

enum class CatalogueSortType { latest, price, rating, newest, popular, alphabetical };
using MovieSortType = CatalogueSortType;
using SeriesSortType = CatalogueSortType;
using CollectionsSortType = CatalogueSortType;

enum class SortOrder { asc, desc };

[[nodiscard]] QString filterKeyName(CatalogueFilterType key);
[[nodiscard]] QString sortKeyName(CatalogueSortType key);

// Filter entries in insertion order; assigning an existing key keeps its place. A value is
// a null QVariant, a bool, a text, a number, a poster enum, or a list of those.
class FilterMap {
public:
    using Entry = std::pair<CatalogueFilterType, QVariant>;

    FilterMap() = default;
    FilterMap(std::initializer_list<Entry> entries);

    void insert(CatalogueFilterType key, const QVariant& value);
    bool remove(CatalogueFilterType key);
    void clear() { entries_.clear(); }
    [[nodiscard]] bool contains(CatalogueFilterType key) const;
    [[nodiscard]] QVariant value(CatalogueFilterType key) const;
    [[nodiscard]] bool isEmpty() const { return entries_.isEmpty(); }
    [[nodiscard]] qsizetype size() const { return entries_.size(); }
    [[nodiscard]] QList<CatalogueFilterType> keys() const;
    [[nodiscard]] const QList<Entry>& entries() const { return entries_; }
    bool operator==(const FilterMap& other) const = default;

private:
    QList<Entry> entries_;
};

// The lower-cased titles, genres and DJ names of one list of records, packed into one
// buffer, so that a pass reads them in order instead of chasing a heap block per field
// (at tens of thousands of records that chase is most of a pass). Built on a worker once
// per list and shared read-only; defined in filter_utils.cpp.
struct FilterTextIndex;

[[nodiscard]] std::shared_ptr<const FilterTextIndex> buildFilterTextIndex(
    const QList<Movie>& items);
[[nodiscard]] std::shared_ptr<const FilterTextIndex> buildFilterTextIndex(
    const QList<Series>& items);
[[nodiscard]] std::shared_ptr<const FilterTextIndex> buildFilterTextIndex(
    const QList<Collection>& items);

// One pass's input, copied to the worker.
template <typename T>
struct FilterParams {
    QList<T> items;
    QString searchText;  // lower-cased
    FilterMap filters;
    CatalogueSortType sortType = CatalogueSortType::latest;
    SortOrder sortOrder = SortOrder::desc;
    // The index of exactly `items`, when the caller keeps one; else the pass builds its own.
    std::shared_ptr<const FilterTextIndex> index{};
    // Each item's position in the order its records were read in, when `items` were put in
    // another order (defaultOrdered): records with equal sort keys keep the read order.
    // Null: the order of `items` is the read order.
    std::shared_ptr<const std::vector<qsizetype>> origin{};
};

// Records in the order a pass with no search and no filter gives them (latest first),
// with each one's position in the list they came from, for FilterParams::origin. A pass
// over them in that order returns the list itself, shared, without copying a record.
template <typename T>
struct DefaultOrdered {
    QList<T> items;
    std::shared_ptr<const std::vector<qsizetype>> origin;
};
[[nodiscard]] DefaultOrdered<Movie> defaultOrdered(const QList<Movie>& items);
[[nodiscard]] DefaultOrdered<Series> defaultOrdered(const QList<Series>& items);
[[nodiscard]] DefaultOrdered<Collection> defaultOrdered(const QList<Collection>& items);

// The lower-cased texts a filter value stands for; empty when it sets no condition (null,
// false, an empty list). A list holding false still yields "false".
[[nodiscard]] QStringList filterValueTexts(const QVariant& value);

// The records that meet the search and every filter entry, sorted by the key and order:
// `params.items` read in that order.
[[nodiscard]] RecordList<Movie> performUniversalFilter(const FilterParams<Movie>& params);
[[nodiscard]] RecordList<Series> performUniversalFilter(const FilterParams<Series>& params);
[[nodiscard]] RecordList<Collection> performUniversalFilter(const FilterParams<Collection>& params);
