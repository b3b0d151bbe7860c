// The search over the three catalogue holders and the recent searches, on real boxes and a
// real preferences file.

#include "app/providers/catalogue/search_provider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/services/box_service.h"
#include "platform/prefs/preferences_store.h"
#include "tests/app/support/box_fixture.h"
#include "tests/app/support/sample_records.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace {

using kv::test::runTask;

// Filled by position in braces, so a change in the order of the fields must be carried through to
// the lists in the tests.
struct TitleSpec {
    QString id;
    QString title;
    double rating;
    int day;  // of creation, January 2024
    QStringList genres;
    qint64 price;
    bool popular;
};

// Takes a copy of a sample record and overwrites the fields that search, sort and filters depend
// on here. Fields not named keep the sample's values.
template <typename T>
T titled(T record, const TitleSpec& t) {
    record.title = t.title;
    record.rating = t.rating;
    record.createdAt = QDateTime(QDate(2024, 1, t.day), QTime(0, 0), Qt::UTC);
    record.genres = t.genres;
    record.price = t.price;
    record.isPopular = t.popular;
    return record;
}

// A result holds one of the three record types; posterOf() reaches the id they have in common.
QStringList idsOf(const QList<SearchResult>& results) {
    QStringList out;
    for (const SearchResult& result : results) out.append(posterOf(result).id);
    return out;
}

// Holds the real collaborators of a SearchProvider: three catalogue holders over the fixture's box
// store and a preferences file in a temporary folder. Tests put records with putTitles(), then
// build the search with makeSearch(). The search is handed the holders and a bare pointer to the
// preferences, so it must be destroyed before any of them is replaced.
class SearchProviderTest : public kv::test::BoxFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(prefsDir_.isValid());
        openPrefs();
    }

    QString prefsPath() const { return prefsDir_.filePath("preferences.json"); }
    // A new store over the same file, as after a restart.
    void openPrefs() { prefs = std::make_unique<kv::PreferencesStore>(prefsPath()); }

    void putTitles(const QList<TitleSpec>& movieTitles, const QList<TitleSpec>& seriesTitles,
                   const QList<TitleSpec>& collectionTitles) {
        // Records are written through a service of its own; the holders see them only once they
        // load below.
        BoxService boxes(store());
        for (const TitleSpec& t : movieTitles)
            runTask(boxes.put<Movie>(BoxService::kMoviesBox, t.id,
                                     titled(kv::test::sampleMovie(t.id), t)));
        for (const TitleSpec& t : seriesTitles)
            runTask(boxes.put<Series>(BoxService::kSeriesBox, t.id,
                                      titled(kv::test::sampleSeries(t.id), t)));
        for (const TitleSpec& t : collectionTitles)
            runTask(boxes.put<Collection>(BoxService::kCollectionsBox, t.id,
                                          titled(kv::test::sampleCollection(t.id), t)));
        // The holders are members built before the test stored anything, so they must load after
        // the last put.
        runTask(movies.loadFromCache());
        runTask(series.loadFromCache());
        runTask(collections.loadFromCache());
    }

    // Four titles called "night" of every kind, and one that is not.
    void putNightTitles() {
        // Ratings give m3, s1, m1, c1 (4.8, 4.5, 4.0, 2.0) and creation days give c1, s1, m3, m1,
        // so the two orders cannot be confused. m2 has the highest rating and the latest day, and
        // would lead either list if the text were not applied.
        putTitles({{"m1", "Night Raid", 4.0, 1, {"Action"}, 50, true},
                   {"m2", "Morning Glory", 5.0, 5, {"Drama"}, 0, true},
                   {"m3", "nightfall", 4.8, 2, {"Drama"}, 0, false}},
                  {{"s1", "Night Shift", 4.5, 3, {"Comedy"}, 0, true}},
                  {{"c1", "night apple", 2.0, 4, {"Action"}, 100, false}});
    }

    std::unique_ptr<SearchProvider> makeSearch() {
        return std::make_unique<SearchProvider>(collections, movies, series, prefs.get());
    }

    // What the file holds, read by a store of its own.
    QStringList storedRecents() const {
        const kv::PreferencesStore reader(prefsPath());
        // "-" stands for a missing key, which keeps it apart from a stored list that is empty.
        return reader.getStringList(SearchProvider::kRecentSearchesKey).value_or(QStringList{"-"});
    }

    QTemporaryDir prefsDir_;
    std::unique_ptr<kv::PreferencesStore> prefs;
    MoviesProvider movies{store()};
    SeriesProvider series{store()};
    CollectionsProvider collections{store()};
};

TEST_F(SearchProviderTest, SearchesTheTrimmedTextAcrossAllKindsByRating) {
    putNightTitles();
    auto search = makeSearch();
    // Notes the loading state at each change notice, since after performSearch() has finished only
    // the final state can be seen.
    QList<bool> loadingSeen;
    QObject::connect(search.get(), &SearchProvider::changed,
                     [&] { loadingSeen.append(search->isLoading()); });
    runTask(search->performSearch("  NIGHT \t"));
    EXPECT_EQ(search->query(), "NIGHT");
    // No sort key and "relevance" both order by rating, highest first.
    EXPECT_EQ(idsOf(search->results()), (QStringList{"m3", "s1", "m1", "c1"}));
    // Only the first and last notices are fixed: loading when the search starts, done when it
    // ends. How many come between is left open.
    EXPECT_EQ(loadingSeen.first(), true);
    EXPECT_EQ(loadingSeen.last(), false);
    EXPECT_FALSE(search->isLoading());
    ASSERT_TRUE(std::holds_alternative<Collection>(search->results().last()));

    // A blank text ends the search and leaves the recent searches alone.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        // Both a null text and one of spaces clear the query and results.
        runTask(search->performSearch(blank));
        EXPECT_TRUE(search->results().isEmpty());
        EXPECT_TRUE(search->query().isEmpty());
        EXPECT_EQ(search->recentSearches(), QStringList{"NIGHT"});
    }
    EXPECT_EQ(storedRecents(), QStringList{"NIGHT"});
}

TEST_F(SearchProviderTest, RecentSearchesKeepTheNewestCasingOnceAndAtMostTen) {
    putNightTitles();
    auto search = makeSearch();
    runTask(search->performSearch(" Night "));
    EXPECT_EQ(search->query(), "Night");
    EXPECT_EQ(search->recentSearches(), QStringList{"Night"});
    runTask(search->performSearch("dawn"));
    // Equals the earlier "Night" when case is ignored, so that entry is replaced and the new
    // spelling moves to the front, ahead of "dawn".
    runTask(search->performSearch("night"));
    EXPECT_EQ(search->recentSearches(), (QStringList{"night", "dawn"}));
    EXPECT_EQ(storedRecents(), (QStringList{"night", "dawn"}));

    search->clearAllRecentSearch();
    // Clearing reaches the file as an empty list, not as a removed key, which would read back as
    // "-".
    EXPECT_EQ(storedRecents(), QStringList{});
    // One search more than the limit: q11 ends up first and q1, the oldest, drops out, leaving q11
    // down to q2.
    for (int i = 1; i <= 11; ++i) runTask(search->performSearch(QStringLiteral("q%1").arg(i)));
    QStringList expected;
    for (int i = 11; i >= 2; --i) expected.append(QStringLiteral("q%1").arg(i));
    EXPECT_EQ(search->recentSearches(), expected);
    EXPECT_EQ(storedRecents(), expected);

    // A restarted holder reads them back; removal compares exactly.
    search.reset();
    // Replaces the store the earlier holder was pointing to, which is why that holder is reset
    // first.
    openPrefs();
    auto restarted = makeSearch();
    EXPECT_EQ(restarted->recentSearches(), expected);
    // The case differs, so nothing is removed and all ten entries stay, although adding a search
    // does ignore case.
    restarted->removeRecentSearch("Q5");
    EXPECT_EQ(restarted->recentSearches().size(), 10);
    restarted->removeRecentSearch("q5");
    expected.removeOne("q5");
    EXPECT_EQ(restarted->recentSearches(), expected);
    EXPECT_EQ(storedRecents(), expected);
}

TEST_F(SearchProviderTest, AStoredValueThatIsNoListOfTextsGivesNoRecentSearches) {
    // Stored as one text that merely looks like a list, so it does not read as a list of texts.
    runTask(prefs->setString(SearchProvider::kRecentSearchesKey, "[\"night\"]"));
    // Capturing has to begin before the holder is built, or a message logged during construction
    // would be missed.
    kv::test::LogCapture logs;
    auto search = makeSearch();
    EXPECT_TRUE(search->recentSearches().isEmpty());
    EXPECT_TRUE(logs.contains("⚠️ SearchProvider: unifiedRecentSearches holds"));
    // The next search replaces the unusable value with a proper list.
    runTask(search->performSearch("night"));
    EXPECT_EQ(storedRecents(), QStringList{"night"});
}

TEST_F(SearchProviderTest, SortKeysReorderTheCurrentSearch) {
    putNightTitles();
    auto search = makeSearch();
    runTask(search->performSearch("night"));
    // Attached after the search, so only notices caused by the sort calls are counted.
    QSignalSpy changes(search.get(), &SearchProvider::changed);

    search->applySort(QString());  // the key already set
    EXPECT_EQ(changes.count(), 0);

    search->applySort("newest");
    // By creation day, latest first: 4, 3, 2, 1. The results are reordered by the time applySort()
    // returns, with no task to run.
    EXPECT_EQ(idsOf(search->results()), (QStringList{"c1", "s1", "m3", "m1"}));
    // Lower-cased titles in code-unit order: " " before "f", "apple" before "Raid".
    search->applySort("alphabetical");
    EXPECT_EQ(idsOf(search->results()), (QStringList{"c1", "m1", "s1", "m3"}));
    search->applySort("popular");
    // m1 and s1 are the two matches marked popular. Only their place in the first half is checked,
    // not which of them leads.
    const QStringList popularFirst = idsOf(search->results()).mid(0, 2);
    EXPECT_TRUE(popularFirst.contains("m1") && popularFirst.contains("s1"));
    // Drops the notices of the sorts above, so that the count shows the repeated key alone.
    changes.clear();
    search->applySort("popular");
    EXPECT_EQ(changes.count(), 0);

    // Clearing keeps the recent searches and leaves the sort at "relevance"; with no query
    // a new key searches nothing.
    search->clearSearch();
    EXPECT_EQ(search->sortBy(), "relevance");
    EXPECT_TRUE(search->results().isEmpty());
    // The key is kept for the next search even though there is nothing to sort now.
    search->applySort("newest");
    EXPECT_EQ(search->sortBy(), "newest");
    EXPECT_TRUE(search->results().isEmpty());
    EXPECT_EQ(search->recentSearches(), QStringList{"night"});
}

TEST_F(SearchProviderTest, FiltersNarrowTheResults) {
    putNightTitles();
    auto search = makeSearch();
    runTask(search->performSearch("night"));
    struct Case {
        const char* name;
        QVariantMap filters;
        QStringList ids;  // under "relevance"
    };
    // Unlike the grid filters, a genre here must match in case too: "Action" finds m1 and c1,
    // "action" finds nothing. The price rows split on zero: m1 costs 50 and c1 100, while m3 and
    // s1 cost 0.
    const QList<Case> cases{
        {"movie is part of movies", {{"contentType", QStringList{"movie"}}}, {"m3", "m1"}},
        {"kinds ignore case",
         {{"contentType", QVariantList{"SERIES", "Collection"}}},
         {"s1", "c1"}},
        {"an empty list sets no condition",
         {{"contentType", QStringList{}}, {"genre", QStringList{}}},
         {"m3", "s1", "m1", "c1"}},
        {"genre is exact", {{"genre", QStringList{"Action"}}}, {"m1", "c1"}},
        {"genre keeps case", {{"genre", QStringList{"action"}}}, {}},
        {"paid", {{"price", "Paid"}}, {"m1", "c1"}},
        {"any other price text is free", {{"price", "Free"}}, {"m3", "s1"}},
        {"all conditions hold",
         {{"contentType", QStringList{"movies"}}, {"price", "Free"}},
         {"m3"}},
    };
    for (const Case& c : cases) {
        // Each call replaces the previous filters instead of adding to them; otherwise the "paid"
        // row would still be empty from the genre row before it.
        search->setFilters(c.filters);
        EXPECT_EQ(idsOf(search->results()), c.ids) << c.name;
    }
    // The query is still set, so all four matches return without another performSearch().
    search->clearFilters();
    EXPECT_TRUE(search->filters().isEmpty());
    EXPECT_EQ(idsOf(search->results()).size(), 4);
}

// The search sees the holders' current lists, so a grid's filter narrows it too.
TEST_F(SearchProviderTest, SearchesTheHoldersFilteredLists) {
    putNightTitles();
    // The filter is set on the movies holder only. It drops m3, while the series and the
    // collection still take part.
    movies.setFilters({{CatalogueFilterType::premium, true}});
    // The holder applies its filter in the background; searching before it settles could still
    // read the full list.
    ASSERT_TRUE(kv::test::spinUntil([&] { return !movies.isLoading(); }));
    auto search = makeSearch();
    runTask(search->performSearch("night"));
    EXPECT_EQ(idsOf(search->results()), (QStringList{"s1", "m1", "c1"}));
}

TEST_F(SearchProviderTest, PopularSearchesTakeThreeMoviesThenSeriesUpToFive) {
    QList<TitleSpec> popularMovies, popularSeries;
    // Item i is created on day 10 - i, so number 1 is the latest of its kind and number 4 the
    // oldest.
    for (int i = 1; i <= 4; ++i) {
        // Later days come first in the holders' default (latest) order.
        popularMovies.append({QStringLiteral("m%1").arg(i),
                              QStringLiteral("Movie %1").arg(i),
                              1.0,
                              10 - i,
                              {},
                              0,
                              true});
        popularSeries.append({QStringLiteral("s%1").arg(i),
                              QStringLiteral("Series %1").arg(i),
                              1.0,
                              10 - i,
                              {},
                              0,
                              true});
    }
    // The newest movie of all, so it would lead the list if the popular flag were not checked.
    popularMovies.append({"m9", "Not Popular", 1.0, 20, {}, 0, false});
    putTitles(popularMovies, popularSeries, {});
    auto search = makeSearch();
    // The fourth popular movie is left out even though places remain; two series fill them up to
    // five.
    EXPECT_EQ(search->popularSearches(),
              (QStringList{"Movie 1", "Movie 2", "Movie 3", "Series 1", "Series 2"}));
}

}  // namespace
