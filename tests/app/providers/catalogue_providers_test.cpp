/*
 * Runs the movies, series and collections holders over a real box store and checks which records
 * they show after loads, setting changes and sync events. Records are put into a box, a pass
 * reads, filters and sorts them, and its result replaces the holder's items, with a changed signal
 * as it starts and ends. Loads are awaited with runTask, but setters and sync events return at
 * once, so the tests wait for isLoading to drop before they look at the items. Several tests swap
 * in a gated file system, their own worker or an unreachable backend to hold a pass open or make a
 * step fail.
 */
#include <gtest/gtest.h>

#include <QPromise>
#include <QScopeGuard>
#include <memory>

#include "app/core/init/app_init.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/services/box_service.h"
#include "platform/firebase/core/local_firebase_core.h"
#include "platform/firebase/firestore/rest_firestore.h"
#include "tests/app/support/box_fixture.h"
#include "tests/app/support/sample_records.h"
#include "tests/platform/box/box_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace {

using F = CatalogueFilterType;
using kv::test::runTask;
using kv::test::spinUntil;

// Takes any container whose elements have an id, so holder items and plain lists can be compared
// alike. The order is kept, which lets one comparison check both filtering and sorting.
QStringList idsOf(const auto& items) {
    QStringList out;
    for (const auto& item : items) out.append(item.id);
    return out;
}

// The day in January 2024 decides the newest-first order, and a price above 0 makes the movie pass
// the premium filter. The DJ name repeats the title behind a prefix, so tests can tell a title
// match from a DJ match.
Movie movieAt(const QString& id, const QString& title, int day, const QStringList& genres,
              qint64 price = 0) {
    Movie m = kv::test::sampleMovie(id);
    m.title = title;
    m.createdAt = QDateTime(QDate(2024, 1, day), QTime(0, 0), Qt::UTC);
    m.genres = genres;
    m.price = price;
    m.djName = QStringLiteral("DJ ") + title;
    return m;
}

// Writes go straight to the box and not through a holder, so a holder sees them only when a later
// pass reads the box.
class CatalogueProviders : public kv::test::BoxFixture {
protected:
    // Records are keyed by id: a known id is overwritten, a new one is added, and the others stay
    // in the box.
    void putMovies(const QList<Movie>& movies) {
        BoxService boxes(store());
        runTask(boxes.saveAll<Movie>(BoxService::kMoviesBox, movies,
                                     [](const Movie& m) { return m.id; }));
    }
    // Newest first gives m2, m3, m1, and by title it is m2, m1, m3. Only m1 has a price, and
    // "night" matches m1 and m3 in different letter case.
    void seedMovies() {
        putMovies({movieAt("m1", "Night Raid", 1, {"Action"}, 50),
                   movieAt("m2", "Morning", 3, {"Drama"}, 0),
                   movieAt("m3", "nightfall", 2, {"Action", "Drama"}, 0)});
    }
};

TEST_F(CatalogueProviders, PassesNotifyAtBothEdgesAndFilterTheBox) {
    seedMovies();
    MoviesProvider movies(store());
    QList<bool> loadingSeen;
    // The flag is read inside the signal handler, so the list records what a listener would see at
    // that moment, in order.
    QObject::connect(&movies, &ContentProviderBase::changed,
                     [&] { loadingSeen.append(movies.isLoading()); });
    kv::test::LogCapture logs;
    runTask(movies.loadFromCache());
    EXPECT_EQ(loadingSeen, (QList<bool>{true, false}));
    EXPECT_EQ(idsOf(movies.items()), (QStringList{"m2", "m3", "m1"}));  // newest first
    EXPECT_EQ(idsOf(movies.findNewReleases()), (QStringList{"m2", "m3", "m1"}));
    EXPECT_TRUE(logs.contains("📦 Loading moviesBox from cache..."));
    EXPECT_TRUE(logs.contains("✅ [moviesBox] Filtered to 3 items"));

    // Only the first item is checked afterwards, because m2 and m3 both cost 0 and tie behind the
    // 50 of m1.
    movies.setSort(CatalogueSortType::price);  // order stays desc
    ASSERT_TRUE(spinUntil([&] { return !movies.isLoading(); }));
    EXPECT_EQ(movies.items().first().id, "m1");
    EXPECT_EQ(movies.sortOrder(), SortOrder::desc);
}

// After a sync's section event the box is read again when its contents changed, even when
// a clear and a rewrite left every size as it was; the "all" that follows reads nothing
// new: the list the pass a grid opens with hands on stays the one read.
TEST_F(CatalogueProviders, ASyncRereadsAChangedBoxOnceWhateverItsSizes) {
    seedMovies();
    MoviesProvider movies(store());
    runTask(movies.loadFromCache());
    BoxService boxes(store());
    runTask(boxes.clearBox<Movie>(BoxService::kMoviesBox));
    // "Night Ride" is as long as "Night Raid" and the ids are the same, so neither the record
    // count nor the sizes give the change away.
    putMovies({movieAt("m1", "Night Ride", 1, {"Action"}, 50),
               movieAt("m2", "Morning", 3, {"Drama"}, 0),
               movieAt("m3", "nightfall", 2, {"Action", "Drama"}, 0)});
    movies.onSyncComplete(QStringLiteral("movies"));
    ASSERT_TRUE(spinUntil([&] { return !movies.isLoading(); }));
    ASSERT_EQ(idsOf(movies.items()), (QStringList{"m2", "m3", "m1"}));
    EXPECT_EQ(movies.items().last().title, "Night Ride");

    // The address of the records' storage is remembered. If it is unchanged after the next pass,
    // that pass reused the list already read instead of building another.
    const Movie* read = movies.items().records().constData();
    movies.onSyncComplete(QStringLiteral("all"));
    ASSERT_TRUE(spinUntil([&] { return !movies.isLoading(); }));
    EXPECT_EQ(movies.items().records().constData(), read);
    EXPECT_EQ(movies.items().last().title, "Night Ride");
}

// The first pass opens a box nobody has opened on a pool thread and reads its records there,
// as a read on the UI thread would; a write after it is read by the next pass.
TEST_F(CatalogueProviders, TheFirstPassReadsAnUnopenedBoxAsAnOpenOne) {
    seedMovies();
    reopen();  // the files stay, no box is open
    MoviesProvider movies(store());
    runTask(movies.loadFromCache());
    EXPECT_TRUE(store().isBoxOpen(BoxService::kMoviesBox));
    EXPECT_EQ(idsOf(movies.items()), (QStringList{"m2", "m3", "m1"}));

    // This write comes after the box was first read, so the next pass must notice it and not reuse
    // the earlier records. Day 9 puts m4 in front.
    putMovies({movieAt("m4", "Latest", 9, {"Drama"})});
    // The setter is here to start a pass; the list was already in newest-first order.
    movies.setSort(CatalogueSortType::latest);
    ASSERT_TRUE(spinUntil([&] { return !movies.isLoading(); }));
    EXPECT_EQ(idsOf(movies.items()), (QStringList{"m4", "m2", "m3", "m1"}));
}

// While the first pass's box opens the UI thread goes on; a holder destroyed meanwhile is
// not touched when the open ends, and the box it opened serves the next holder.
TEST_F(CatalogueProviders, AHolderGoneWhileItsBoxOpensIsNotTouched) {
    seedMovies();
    // The gated store below opens the same folder, so the fixture's own store lets go of its boxes
    // first.
    store().closeAll();
    kv::test::Faults faults;
    kv::BoxStore gated(std::make_shared<kv::test::FaultyFileSystem>(faults));
    gated.init(folder());
    AppInit::registerAdapters(gated);
    // The gate goes by the file name, which is in lower case although the box is called moviesBox.
    faults.gate.hold(QStringLiteral("moviesbox.box"));
    auto movies = std::make_unique<MoviesProvider>(gated);
    QCoro::Task<> loading = movies->loadFromCache();
    // A failed ASSERT returns from the test early, and without this release the opening thread
    // would stay blocked. Declared last, the guard runs before the task, the holder and the store
    // are destroyed.
    const auto releaseOnExit = qScopeGuard([&] { faults.gate.release(); });
    ASSERT_TRUE(faults.gate.waitUntilHeld());
    EXPECT_TRUE(movies->isLoading());
    EXPECT_FALSE(gated.isBoxOpen(BoxService::kMoviesBox));

    // The load is still suspended here. When it resumes after the release it must notice that its
    // holder is gone, yet still finish opening the box.
    movies.reset();
    faults.gate.release();
    runTask(std::move(loading));
    EXPECT_TRUE(gated.isBoxOpen(BoxService::kMoviesBox));
    MoviesProvider next(gated);
    runTask(next.loadFromCache());
    EXPECT_EQ(idsOf(next.items()), (QStringList{"m2", "m3", "m1"}));
    // One open in total shows that the second holder used the box the first one left open.
    EXPECT_EQ(faults.gate.opens(), 1);
}

TEST_F(CatalogueProviders, RemoveFilterAndClearAllFilters) {
    seedMovies();
    MoviesProvider movies(store());
    runTask(movies.loadFromCache());
    // An ASSERT leaves only the lambda, so a wait that times out is reported while the test body
    // goes on.
    const auto settle = [&] { ASSERT_TRUE(spinUntil([&] { return !movies.isLoading(); })); };

    movies.setSort(CatalogueSortType::alphabetical, SortOrder::asc);
    // Values within one filter are alternatives and the filters must all hold: each movie has one
    // of the genres, but only m1 is premium. Genres match whatever their case, "drama" against
    // "Drama".
    movies.setFilters({{F::genre, QStringList{"drama", "action"}}, {F::premium, true}});
    settle();
    EXPECT_EQ(idsOf(movies.items()), QStringList{"m1"});
    // A title the filters exclude is not found by id.
    EXPECT_FALSE(movies.getMovieById("m2").has_value());
    EXPECT_TRUE(movies.getMovieById("m1").has_value());

    movies.removeFilter(F::premium, true);  // single value: the key goes
    settle();
    EXPECT_EQ(movies.filters().keys(), QList<F>{F::genre});
    EXPECT_EQ(idsOf(movies.items()), (QStringList{"m2", "m1", "m3"}));

    // Taking one value out of a list filter leaves the rest in force, so the key stays with
    // "drama" alone.
    movies.removeFilter(F::genre, QStringLiteral("action"));
    settle();
    EXPECT_EQ(movies.filters().value(F::genre).toStringList(), QStringList{"drama"});
    movies.removeFilter(F::genre, QStringLiteral("drama"));  // last value: the key goes
    settle();
    EXPECT_TRUE(movies.filters().isEmpty());

    movies.setFilters({{F::isPopular, true}});
    // The text is kept in lower case, so a reader of searchText does not get back exactly what was
    // typed.
    movies.setSearchText("NIGHT");
    settle();
    EXPECT_EQ(movies.searchText(), "night");
    // Filters and search text go, but the sort stays: the three movies come back by title and not
    // newest first.
    movies.clearAllFilters();
    settle();
    EXPECT_TRUE(movies.filters().isEmpty());
    EXPECT_TRUE(movies.searchText().isEmpty());
    EXPECT_EQ(movies.sortType(), CatalogueSortType::alphabetical);
    EXPECT_EQ(idsOf(movies.items()), (QStringList{"m2", "m1", "m3"}));
}

// Fast typing: the text typed while a pass is held open is applied by one trailing pass.
TEST_F(CatalogueProviders, PassRequestedDuringAPassRunsAfterIt) {
    seedMovies();
    MoviesProvider movies(store());
    // The promise is shared between the test and the runner, so the test can finish the first pass
    // whenever it chooses.
    auto held = std::make_shared<QPromise<RecordList<Movie>>>();
    int workerRuns = 0;
    movies.setWorkerRunner([&, held](FilterParams<Movie> params) {
        ++workerRuns;
        // The first run gets a future that has started but has no result, which keeps that pass
        // open. Later runs do the real filtering on a pool thread.
        if (workerRuns == 1) {
            held->start();
            return held->future();
        }
        return QtConcurrent::run([params] { return performUniversalFilter(params); });
    });

    movies.setSearchText("n");
    // The worker must have been called before more is typed, or the later texts could become part
    // of the first pass.
    ASSERT_TRUE(spinUntil([&] { return workerRuns == 1; }));
    // Five changes arrive while the pass is open. They are not queued one by one: two runs are
    // counted in the end, not six, and the second uses the last text.
    for (const char* text : {"ni", "nig", "nigh", "night", "nightf"}) movies.setSearchText(text);
    EXPECT_TRUE(movies.isLoading());
    // The held pass delivers an empty list, so finding m3 below proves that the trailing pass had
    // the last word.
    held->addResult(RecordList<Movie>{});
    held->finish();
    ASSERT_TRUE(spinUntil([&] { return !movies.isLoading(); }));
    EXPECT_EQ(workerRuns, 2);
    EXPECT_EQ(idsOf(movies.items()), QStringList{"m3"});
    // Titles only, over the current list.
    EXPECT_EQ(idsOf(movies.search("FALL")), QStringList{"m3"});
    // The DJ name of m3 is "DJ nightfall", so a search that looked at DJ names would have found
    // it.
    EXPECT_TRUE(movies.search("DJ").isEmpty());
}

// Keystroke passes reuse the records read last; a write to the box that no event
// announced (a logout clear, another holder's put) must still reach the next pass.
TEST_F(CatalogueProviders, SettingPassesSeeBoxWritesNobodyAnnounced) {
    seedMovies();
    MoviesProvider movies(store());
    runTask(movies.loadFromCache());
    // Setting the same text again still has to run a pass, since the calls below repeat "night"
    // after changing the box. EXPECT is used because ASSERT cannot stand in a lambda that returns
    // a value.
    const auto typed = [&](const char* text) {
        movies.setSearchText(text);
        EXPECT_TRUE(spinUntil([&] { return !movies.isLoading(); }));
        return idsOf(movies.items());
    };
    EXPECT_EQ(typed("night"), (QStringList{"m3", "m1"}));

    putMovies({movieAt("m4", "Night Nine", 9, {})});
    EXPECT_EQ(typed("night"), (QStringList{"m4", "m3", "m1"}));
    BoxService boxes(store());
    // The clear and the single put that follows are checked by separate passes, so neither the old
    // records nor an empty list may linger.
    runTask(boxes.clearBox<Movie>(BoxService::kMoviesBox));
    EXPECT_TRUE(typed("night").isEmpty());
    putMovies({movieAt("m5", "Night Two", 5, {})});
    EXPECT_EQ(typed("night"), QStringList{"m5"});
}

TEST_F(CatalogueProviders, SyncEventsReloadTheHoldersTheyConcern) {
    seedMovies();
    BoxService boxes(store());
    runTask(boxes.put<Series>(BoxService::kSeriesBox, "s1", kv::test::sampleSeries("s1")));
    runTask(
        boxes.put<Collection>(BoxService::kCollectionsBox, "c1", kv::test::sampleCollection("c1")));
    MoviesProvider movies(store());
    SeriesProvider series(store());
    CollectionsProvider collections(store());
    // Hands the section to the three holders alike and leaves it to them to decide whether it
    // concerns them. The short spin gives an unwanted reload time to show itself before the items
    // are checked.
    const auto deliver = [&](const QString& section) {
        for (ContentProviderBase* holder :
             std::initializer_list<ContentProviderBase*>{&movies, &series, &collections})
            holder->onSyncComplete(section);
        kv::test::spin(std::chrono::milliseconds(50));
        ASSERT_TRUE(spinUntil([&] {
            return !movies.isLoading() && !series.isLoading() && !collections.isLoading();
        }));
    };
    kv::test::LogCapture logs;

    // No holder here answers to this section, so the boxes stay unread although they have records.
    deliver("seasons");
    EXPECT_TRUE(movies.items().isEmpty() && series.items().isEmpty() &&
                collections.items().isEmpty());
    deliver("movies");
    EXPECT_EQ(movies.items().size(), 3);
    EXPECT_TRUE(series.items().isEmpty() && collections.items().isEmpty());
    EXPECT_TRUE(logs.contains("🔔 moviesBox: Sync complete for [movies], refreshing..."));
    deliver("all");
    EXPECT_EQ(series.items().size(), 1);
    EXPECT_EQ(collections.items().size(), 1);

    // After disposal: no reload and no notification.
    runTask(boxes.put<Series>(BoxService::kSeriesBox, "s2", kv::test::sampleSeries("s2")));
    int notified = 0;
    QObject::connect(&series, &ContentProviderBase::changed, [&] { ++notified; });
    // The holder is disposed but still exists, so its items can be read. A reload would have found
    // s2 and raised the count from 1 to 2.
    series.dispose();
    deliver("series");
    EXPECT_EQ(series.items().size(), 1);
    EXPECT_EQ(notified, 0);
}

// Any signal carrying a section name can drive the holders; objectNameChanged stands in
// for the library sync's completion signal.
TEST_F(CatalogueProviders, SubscribedStreamReloadsUntilDisposed) {
    seedMovies();
    QObject stream;
    MoviesProvider movies(store());
    // The signal is given as a sender and a member pointer, and its QString argument is taken as
    // the section name.
    movies.subscribeToSync(&stream, &QObject::objectNameChanged);
    // Qt emits this signal only when the name really changes, which is why the two events use
    // different names.
    stream.setObjectName("movies");
    ASSERT_TRUE(spinUntil([&] { return movies.items().size() == 3 && !movies.isLoading(); }));

    putMovies({movieAt("m4", "Extra", 4, {})});
    movies.dispose();
    stream.setObjectName("all");
    // Nothing is expected to happen, so there is no condition to wait for and a fixed time has to
    // pass. A reload would have shown a fourth movie.
    kv::test::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(movies.items().size(), 3);
}

TEST_F(CatalogueProviders, CollectionLookUpsAndDerivedLists) {
    Collection first = kv::test::sampleCollection("c1");
    // Beta is in both collections and must appear once among the DJ names, which makes three names
    // out of four.
    first.djNames = {"Alpha", "Beta"};
    first.posterUrls = {};
    // A record's own category field does not decide where its card says it was listed.
    first.category = PosterCategory::movies;
    Collection second = kv::test::sampleCollection("c2");
    second.djNames = {"Beta", "Gamma"};
    // Equal genres and a common DJ make the two alike. The collection asked about is left out of
    // its own similar list.
    second.genres = first.genres;
    BoxService boxes(store());
    runTask(boxes.put<Collection>(BoxService::kCollectionsBox, "c1", first));
    runTask(boxes.put<Collection>(BoxService::kCollectionsBox, "c2", second));
    CollectionsProvider collections(store());
    runTask(collections.loadFromCache());

    ASSERT_FALSE(first.movies.isEmpty());
    const QString movieId = first.movies.first().movieId;
    EXPECT_TRUE(collections.getCollectionMovie("c1", movieId).has_value());
    EXPECT_FALSE(collections.getCollectionMovie("c1", "no-such-movie").has_value());
    EXPECT_FALSE(collections.getCollectionMovie("nope", movieId).has_value());
    // Sorted here so that the comparison does not depend on the order in which the holder gathers
    // the names.
    QStringList djs = collections.djArtists();
    djs.sort();
    EXPECT_EQ(djs, (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(idsOf(collections.getSimilarCollections(first)), QStringList{"c2"});
    const QList<UploadCardModel> cards = collections.uploadCards();
    ASSERT_EQ(cards.size(), 2);
    for (const UploadCardModel& card : cards) {
        EXPECT_EQ(card.category, PosterCategory::collections) << card.id.toStdString();
        if (card.id == "c1") {
            EXPECT_EQ(card.imageUrl, "");
        }
    }
}

// A collection's movies that are records of the movies holder keep their equal texts once,
// shared with those records; a text that differs, or a movie the holder lacks, keeps its own.
TEST_F(CatalogueProviders, CollectionsShareTheirMoviesTextsWithTheMoviesRecords) {
    Movie listed = kv::test::sampleMovie("movie-listed-in-both");
    listed.title = "A title long enough to be its own text";
    putMovies({listed});
    Collection collection = kv::test::sampleCollection("c1");
    CollectionMovie& same = collection.movies[0];
    same.movieId = listed.id;
    same.movieName = listed.title;
    same.posterUrl = listed.posterUrl;
    same.videoPath = listed.videoPath;
    // The second entry points at the same movie but has its own name and poster. Sharing must
    // therefore be decided text by text, not by the matching id alone.
    CollectionMovie& renamed = collection.movies[1];
    renamed.movieId = listed.id;
    renamed.movieName = "Another name for the same movie";
    renamed.posterUrl = "posters/a-poster-of-its-own.jpg";
    renamed.videoPath = listed.videoPath;
    collection.posterUrls = {listed.posterUrl, renamed.posterUrl};
    BoxService boxes(store());
    runTask(boxes.put<Collection>(BoxService::kCollectionsBox, "c1", collection));

    MoviesProvider movies(store());
    CollectionsProvider collections(store());
    // The link is made before either load, and the movies are loaded first so that their records
    // are there when the collections are read.
    collections.shareTextsWith(movies);
    runTask(movies.loadFromCache());
    runTask(collections.loadFromCache());

    const Movie record = movies.readRecords().value(0);
    const Collection read = collections.getCollectionById("c1").value();
    // Sharing may change only where the texts are stored, so the collection must still equal the
    // one that was written.
    EXPECT_EQ(read.toMap(), collection.toMap());
    const CollectionMovie& first = read.movies[0];
    EXPECT_TRUE(first.movieId.isSharedWith(record.id));
    EXPECT_TRUE(first.movieName.isSharedWith(record.title));
    EXPECT_TRUE(first.posterUrl.isSharedWith(record.posterUrl));
    EXPECT_TRUE(first.videoPath.isSharedWith(record.videoPath));
    EXPECT_TRUE(read.posterUrls[0].isSharedWith(record.posterUrl));
    const CollectionMovie& second = read.movies[1];
    EXPECT_TRUE(second.videoPath.isSharedWith(record.videoPath));
    EXPECT_FALSE(second.movieName.isSharedWith(record.title));
    EXPECT_FALSE(second.posterUrl.isSharedWith(record.posterUrl));
    // A poster the movie record does not have is still kept once within the collection, shared by
    // its poster list and its second movie.
    EXPECT_TRUE(read.posterUrls[1].isSharedWith(second.posterUrl));
}

TEST_F(CatalogueProviders, AFailedPassKeepsThePreviousList) {
    seedMovies();
    MoviesProvider movies(store());
    runTask(movies.loadFromCache());
    // The first load used the normal worker, so there is a list to lose. The exception is thrown
    // on a pool thread and reaches the pass through the future.
    movies.setWorkerRunner([](FilterParams<Movie>) -> QFuture<RecordList<Movie>> {
        return QtConcurrent::run([]() -> RecordList<Movie> { throw std::runtime_error("boom"); });
    });
    kv::test::LogCapture logs;
    // The task ends normally: the pass catches the error, logs it and lowers the loading flag, so
    // a caller sees no exception.
    runTask(movies.applyFiltersAndSort());
    EXPECT_EQ(movies.items().size(), 3);
    EXPECT_FALSE(movies.isLoading());
    EXPECT_TRUE(logs.contains("❌ Error in applyFiltersAndSort for moviesBox:"));
}

TEST_F(CatalogueProviders, SeasonsAreFetchedOnlyWhenTheStampIsStale) {
    BoxService boxes(store());
    Series fresh = kv::test::sampleSeries("fresh");
    fresh.updatedAt = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    Series stale = kv::test::sampleSeries("stale");
    stale.updatedAt = fresh.updatedAt;
    runTask(boxes.put<Series>(BoxService::kSeriesBox, "fresh", fresh));
    runTask(boxes.put<Series>(BoxService::kSeriesBox, "stale", stale));
    const QString meta = QString::fromLatin1(BoxService::kMetaBox);
    // Both series were updated on 1 June. A stamp of 1 July is later, so the cached seasons serve;
    // one of 1 May is earlier, so they must be fetched. The month between them outweighs any time
    // zone difference.
    runTask(boxes.put<QString>(meta, "seasons_sync_fresh",
                               BoxService::formatStamp(QDateTime(QDate(2024, 7, 1), QTime()))));
    runTask(boxes.put<QString>(meta, "seasons_sync_stale",
                               BoxService::formatStamp(QDateTime(QDate(2024, 5, 1), QTime()))));
    // Season 2 is stored before season 1, so the order f1, f2 below comes from sorting by number.
    runTask(boxes.cacheMultipleSeasons(
        {kv::test::sampleSeason("f2", "fresh", 2), kv::test::sampleSeason("f1", "fresh", 1)}));

    SeriesProvider series(store());
    runTask(series.loadFromCache());
    QStringList fetched;
    // The fetcher returns no seasons. It writes them to the box, and getSeasons must read the box
    // again once the fetcher has finished. The id is taken by value so that it lives in the
    // coroutine across the co_await.
    series.setSeasonFetcher([&](QString id) -> QCoro::Task<> {
        fetched.append(id);
        BoxService writer(store());
        QList<Season> seasons;
        seasons.append(kv::test::sampleSeason(QString::fromLatin1("s1"), id, 1));
        co_await writer.cacheMultipleSeasons(seasons);
    });

    QStringList seasonIds;
    for (const Season& season : runTask(series.getSeasons("fresh"))) seasonIds.append(season.id);
    EXPECT_EQ(seasonIds, (QStringList{"f1", "f2"}));
    EXPECT_TRUE(fetched.isEmpty());
    EXPECT_EQ(runTask(series.getSeasons("stale")).size(), 1);
    EXPECT_EQ(fetched, QStringList{"stale"});
    // An id with no series record gives an empty list and does not call the fetcher, so the count
    // stays at 1.
    EXPECT_TRUE(runTask(series.getSeasons("absent")).isEmpty());
    EXPECT_EQ(fetched.size(), 1);
    EXPECT_EQ(SeriesProvider::getEpisodeMapKey("a", "b"), "a_b");
}

// Nothing listens on port 1, so the catalogue write fails before the box is touched.
TEST_F(CatalogueProviders, AFailedUploadLeavesTheBoxUntouched) {
    using namespace kv::firebase;
    auto core = std::make_shared<LocalFirebaseCore>();
    core->initializeAppNow(FirebaseOptions{"key", "app", "sender", "demo", {}, {}, {}},
                           kDefaultAppName);
    FirestoreService down(
        std::make_shared<RestFirestore>(core, FirestoreConfig{"http://127.0.0.1:1"}));
    MoviesProvider movies(store(), down);
    CollectionsProvider collections(store(), down);
    kv::test::LogCapture logs;

    // The upload logs the failure and still passes it on, so the caller gets an error text and not
    // a silent return.
    EXPECT_FALSE(kv::test::errorOf(movies.uploadMovie(kv::test::sampleMovie("new"))).isEmpty());
    EXPECT_TRUE(logs.contains("❌ Provider upload error:"));
    EXPECT_FALSE(kv::test::errorOf(collections.uploadCollection(kv::test::sampleCollection("c9")))
                     .isEmpty());
    // The boxes are read directly and not through the holders, which shows that the failed uploads
    // left no record on disk that the catalogue lacks.
    BoxService boxes(store());
    EXPECT_TRUE(runTask(boxes.getAll<Movie>(BoxService::kMoviesBox)).isEmpty());
    EXPECT_TRUE(runTask(boxes.getAll<Collection>(BoxService::kCollectionsBox)).isEmpty());
}

}  // namespace
