/*
 * Searches the lists held by the three catalogue providers, merges the matches into one list of
 * variants, then filters and sorts that list in memory. A new text, a changed sort and changed
 * filters all end in runSearch, which starts again from the holders, so loosening a filter brings
 * titles back. Recent searches are edited in memory first and then handed to the preferences
 * store. State changes are announced through changed(), after which listeners read the getters.
 */
#include "app/providers/catalogue/search_provider.h"

#include <QMetaType>
#include <algorithm>
#include <vector>

#include "app/models/enum_parser.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences_store.h"

namespace {

// A list filter sets a condition only when it holds a non-empty list.
QStringList listFilter(const QVariantMap& filters, const QString& key) {
    const QVariant value = filters.value(key);
    // A missing key gives an invalid QVariant and so no condition. The type check also keeps a
    // lone text from counting, which toStringList() would turn into a one-element list.
    const bool isList = value.metaType() == QMetaType::fromType<QStringList>() ||
                        value.metaType() == QMetaType::fromType<QVariantList>();
    return isList ? value.toStringList() : QStringList();
}

// Sorts pairs of key and old position, then moves the results into that order, so the large
// records aren't shifted about during the sort.
template <typename Key, typename KeyOf, typename Before>
void sortByKey(QList<SearchResult>& results, KeyOf keyOf, Before before) {
    // Keys are computed once per title; lower-casing inside the comparison would redo it
    // on every comparison.
    std::vector<std::pair<Key, qsizetype>> keyed;
    keyed.reserve(static_cast<size_t>(results.size()));
    for (qsizetype i = 0; i < results.size(); ++i)
        keyed.emplace_back(keyOf(posterOf(results[i])), i);
    // Stability matters: titles with equal keys keep the order they were found in, movies before
    // series before collections.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return before(a.first, b.first); });
    QList<SearchResult> sorted;
    sorted.reserve(results.size());
    // Each position occurs exactly once in keyed, so no result is moved from twice.
    for (const auto& entry : keyed) sorted.append(std::move(results[entry.second]));
    results = std::move(sorted);
}

}  // namespace

SearchProvider::SearchProvider(CollectionsProvider& collections, MoviesProvider& movies,
                               SeriesProvider& series, kv::PreferencesStore* prefs, QObject* parent)
    : QObject(parent),
      collections_(collections),
      movies_(movies),
      series_(series),
      prefs_(prefs ? *prefs : kv::PreferencesStore::instance()) {
    loadRecentSearches();
}

void SearchProvider::loadRecentSearches() {
    const QString key = QString::fromLatin1(kRecentSearchesKey);
    try {
        recentSearches_ = prefs_.getStringList(key).value_or(QStringList());
    } catch (const kv::PreferencesTypeError& error) {
        kv::log(QStringLiteral("⚠️ SearchProvider: %1 holds %2, not a list of texts")
                    .arg(key, error.actual()));
        // A value of the wrong type counts as no history; the next store of the list replaces it.
        recentSearches_.clear();
    }
    // The newest entries stand first, so resizing drops the oldest. The shorter list isn't written
    // back here.
    if (recentSearches_.size() > kMaxRecentSearches) recentSearches_.resize(kMaxRecentSearches);
    emit changed();
}

QCoro::Task<> SearchProvider::performSearch(QString text) {
    runSearch(text);
    co_return;
}

void SearchProvider::runSearch(const QString& text) {
    // rerunSearch passes query_ itself as the text, so the trimmed copy must be taken before
    // query_ is cleared or assigned.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        results_.clear();
        query_.clear();
        emit changed();
        return;
    }
    query_ = trimmed;
    isLoading_ = true;
    // Listeners called here see the loading flag together with the previous results, which stay
    // until the new list is complete.
    emit changed();

    // Re-runs pass here too, so changing the sort or filters moves the active query back to the
    // front of the recent searches.
    addRecentSearch(trimmed);
    QList<SearchResult> found;
    for (const Movie& movie : movies_.search(trimmed)) found.append(movie);
    for (const Series& series : series_.search(trimmed)) found.append(series);
    for (const Collection& collection : collections_.search(trimmed)) found.append(collection);
    results_ = filterAndSort(std::move(found));

    isLoading_ = false;
    emit changed();
}

// A title must meet every filter that is set, while within one list filter a single matching entry
// is enough.
QList<SearchResult> SearchProvider::filterAndSort(QList<SearchResult> found) const {
    const QStringList contentTypes = listFilter(filters_, QStringLiteral("contentType"));
    const QStringList genres = listFilter(filters_, QStringLiteral("genre"));
    const QVariant price = filters_.value(QStringLiteral("price"));
    // Only a text sets the price condition: "Paid" keeps prices from 1 up, any other text keeps
    // those equal to 0.
    const bool byPrice = price.metaType() == QMetaType::fromType<QString>();
    const bool paid = byPrice && price.toString() == u"Paid";
    QStringList wantedTypes;
    for (const QString& type : contentTypes) wantedTypes.append(type.toLower());

    found.removeIf([&](const SearchResult& result) {
        const BasePosterModel& title = posterOf(result);
        if (!wantedTypes.isEmpty()) {
            // "movie" keeps movies: the category name only has to contain the text.
            const QString category = QString(enumName(title.category)).toLower();
            const bool wanted =
                std::any_of(wantedTypes.cbegin(), wantedTypes.cend(),
                            [&](const QString& type) { return category.contains(type); });
            if (!wanted) return true;
        }
        // Genres compare exactly, case included, unlike the content types above.
        if (!genres.isEmpty()) {
            const bool shares =
                std::any_of(title.genres.cbegin(), title.genres.cend(),
                            [&](const QString& genre) { return genres.contains(genre); });
            if (!shares) return true;
        }
        if (byPrice && (paid ? title.price < 1 : title.price != 0)) return true;
        return false;
    });

    if (sortBy_ == u"newest") {
        sortByKey<QDateTime>(
            found, [](const BasePosterModel& t) { return t.createdAt; },
            [](const QDateTime& a, const QDateTime& b) { return a > b; });
    } else if (sortBy_ == u"popular") {
        // True only for a popular title against one that isn't, so two popular titles tie and keep
        // their found order.
        sortByKey<bool>(
            found, [](const BasePosterModel& t) { return t.isPopular; },
            [](bool a, bool b) { return a && !b; });
    } else if (sortBy_ == u"alphabetical") {
        // QString's operator< compares UTF-16 code units, never the locale.
        sortByKey<QString>(
            found, [](const BasePosterModel& t) { return t.title.toLower(); },
            [](const QString& a, const QString& b) { return a < b; });
    } else {
        // "relevance" and the initially empty sort key both land here, highest rating first.
        sortByKey<double>(
            found, [](const BasePosterModel& t) { return t.rating; },
            [](double a, double b) { return a > b; });
    }
    return found;
}

void SearchProvider::rerunSearch() {
    // With no query there is nothing to search, but listeners must still learn of the new sort or
    // filters.
    if (query_.isEmpty()) {
        emit changed();
        return;
    }
    runSearch(query_);
}

void SearchProvider::applySort(const QString& sortKey) {
    if (sortKey == sortBy_) return;
    sortBy_ = sortKey;
    rerunSearch();
}

void SearchProvider::setFilters(QVariantMap filters) {
    filters_ = std::move(filters);
    rerunSearch();
}

void SearchProvider::clearFilters() {
    if (filters_.isEmpty()) return;
    filters_.clear();
    rerunSearch();
}

void SearchProvider::clearSearch() {
    query_.clear();
    results_.clear();
    isLoading_ = false;
    filters_.clear();
    // Set directly, not through applySort, so that clearing ends in one notification. The recent
    // searches stay.
    sortBy_ = QStringLiteral("relevance");
    emit changed();
}

void SearchProvider::addRecentSearch(const QString& text) {
    const QString trimmed = text.trimmed();
    const QString key = trimmed.toLower();
    if (key.isEmpty()) return;
    // Equality ignores case, and the latest spelling wins: with "Jazz" and "Rock" stored, adding
    // "jazz" gives "jazz", "Rock". Removing before prepending keeps a repeat from pushing out the
    // oldest entry.
    recentSearches_.removeIf([&](const QString& entry) { return entry.toLower() == key; });
    recentSearches_.prepend(trimmed);
    if (recentSearches_.size() > kMaxRecentSearches) recentSearches_.resize(kMaxRecentSearches);
    storeRecentSearches();
    emit changed();
}

void SearchProvider::removeRecentSearch(const QString& text) {
    recentSearches_.removeOne(text);
    storeRecentSearches();
    emit changed();
}

void SearchProvider::clearAllRecentSearch() {
    recentSearches_.clear();
    storeRecentSearches();
    emit changed();
}

void SearchProvider::storeRecentSearches() {
    // A failed write is logged by detach; the list in memory stays as it is.
    kv::detach(QStringLiteral("SearchProvider recent searches"),
               prefs_.setStringList(QString::fromLatin1(kRecentSearchesKey), recentSearches_));
}

QStringList SearchProvider::popularSearches() const {
    QStringList titles;
    for (const Movie& movie : movies_.findPopular().mid(0, 3)) titles.append(movie.title);
    for (const Series& series : series_.findPopular().mid(0, 3)) titles.append(series.title);
    // Three movies and three series make six, so the third series is cut; one movie and three
    // series give four titles.
    return titles.mid(0, 5);
}
