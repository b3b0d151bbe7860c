// The viewing-metadata holder's local rules and the continue-watching rows, over real boxes
// and real catalogue holders. Without a uid the holder saves nothing remotely.

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QSignalSpy>
#include <memory>
#include <stdexcept>

#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_media_views_provider.h"
#include "tests/app/support/box_fixture.h"
#include "tests/app/support/sample_records.h"
#include "tests/support/run_task.h"

using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;
using namespace std::chrono_literals;
using Type = MediaItemType;

namespace {

// The seasons download of the library sync, written straight into the boxes; `running` is
// set while it waits.
QCoro::Task<> downloadSeasons(kv::BoxStore* store, QString seriesId,
                              std::chrono::milliseconds delay, bool* running) {
    // The failing download: a series other than s1 ends here, before running is set, so a test
    // waiting on that flag sees the s1 download alone.
    if (seriesId != QLatin1String("s1")) throw std::runtime_error("season download failed");
    *running = true;
    // With a delay the coroutine is suspended here, and a test can act in the middle of a rebuild.
    // With 0 ms it goes straight on.
    if (delay.count() > 0) co_await QCoro::sleepFor(delay);
    BoxService boxes(*store);
    QList<Season> seasons;
    seasons.append(kv::test::sampleSeason("sea1", "s1", 1));
    QList<Episode> episodes;
    episodes.append(kv::test::sampleEpisode("e1", "s1", "sea1", 1));
    auto seasonsTask = boxes.cacheMultipleSeasons(seasons);
    co_await std::move(seasonsTask);
    auto episodesTask = boxes.cacheMultipleEpisodes(episodes);
    // Seasons and episodes are both stored before running is cleared, so a test that has waited
    // for the flag can rely on the boxes being filled.
    co_await std::move(episodesTask);
    *running = false;
}

// Sets the metadata holder beside real catalogue holders. Tests report positions, and the views
// object made by makeViews turns the records into rows.
class MediaHolders : public kv::test::BoxFixture {
protected:
    // The holders share one store, which is why records put into the boxes by seedCatalogue can be
    // loaded by the catalogue holders.
    MediaHolders() : metadata(store()), movies(store()), series(store()), collections(store()) {}

    void seedCatalogue() {
        BoxService boxes(store());
        runTask(boxes.put<Movie>(BoxService::kMoviesBox, "m1", kv::test::sampleMovie("m1")));
        runTask(boxes.put<Movie>(BoxService::kMoviesBox, "m3", kv::test::sampleMovie("m3")));
        runTask(boxes.put<Series>(BoxService::kSeriesBox, "s1", kv::test::sampleSeries("s1")));
        runTask(boxes.put<Series>(BoxService::kSeriesBox, "s2", kv::test::sampleSeries("s2")));
        // c2 differs from the other sample by this flag, so a filter on popular collections hides
        // it and keeps c1.
        Collection hidden = kv::test::sampleCollection("c2");
        hidden.isPopular = false;
        runTask(boxes.put<Collection>(BoxService::kCollectionsBox, "c1",
                                      kv::test::sampleCollection("c1")));
        runTask(boxes.put<Collection>(BoxService::kCollectionsBox, "c2", hidden));
        // Loading comes after the puts, because the holders take their items from the boxes at
        // this point.
        runTask(movies.loadFromCache());
        runTask(series.loadFromCache());
        runTask(collections.loadFromCache());
        useSeasonDownload(0ms);
    }
    // Can be called again in mid-test to make later downloads slow. The fetcher keeps plain
    // pointers to the store and the flag, so both have to outlive a download that is still
    // waiting.
    void useSeasonDownload(std::chrono::milliseconds delay) {
        kv::BoxStore* boxStore = &store();
        bool* flag = &downloadRunning;
        series.setSeasonFetcher([boxStore, delay, flag](QString id) {
            return downloadSeasons(boxStore, id, delay, flag);
        });
    }
    // The share is taken of a length of 10000: 0.5 reports position 5000, and 0.99 reports 9900,
    // which counts as finished.
    void report(Type type, const QString& id, double share = 0.5) {
        runTask(metadata.updatePlaybackPosition(type, id, qint64(share * 10000), 10000));
    }
    std::unique_ptr<UserMediaViewsProvider> makeViews(std::chrono::milliseconds delay) {
        // The views object refers to the fixture's holders. Tests keep it as a local, so it is
        // destroyed before them.
        auto views =
            std::make_unique<UserMediaViewsProvider>(collections, metadata, movies, series);
        views->setRebuildDelay(delay);
        return views;
    }
    static QStringList idsOf(const QList<MediaViewModel>& rows) {
        QStringList ids;
        for (const MediaViewModel& row : rows) ids.append(row.id);
        return ids;
    }

    UserMediaMetadataProvider metadata;
    MoviesProvider movies;
    SeriesProvider series;
    CollectionsProvider collections;
    bool downloadRunning = false;
};

TEST_F(MediaHolders, PositionReportsStoreProgressAndFinishAbove95Percent) {
    struct Case {
        const char* id;
        qint64 position;
        qint64 duration;
        bool stored;
        double progress;
        qint64 storedPosition;
    };
    // Position over duration decides: 9500 of 10000 is 0.95 and is kept as it is, while 9600 gives
    // 0.96 and 12000 gives 1.2, and both of those reset position and progress to 0. A duration of
    // 0 or below creates no record.
    const Case cases[] = {
        {"half", 5000, 10000, true, 0.5, 5000},
        {"edge", 9500, 10000, true, 0.95, 9500},  // 95% exactly is not finished
        {"nearly", 9600, 10000, true, 0.0, 0},
        {"beyond", 12000, 10000, true, 0.0, 0},
        {"unknown-length", 4000, 0, false, 0, 0},  // no duration: ignored
        {"negative-length", 4000, -1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        runTask(metadata.updatePlaybackPosition(Type::movie, c.id, c.position, c.duration));
        const auto record = metadata.getById(c.id);
        ASSERT_EQ(record.has_value(), c.stored);
        if (!c.stored) continue;
        // A missing progress becomes -1, which no case expects, so it cannot pass for a stored 0.
        EXPECT_DOUBLE_EQ(record->watchProgress.value_or(-1), c.progress);
        EXPECT_EQ(record->lastPosition, c.storedPosition);
        // The flag stays set because, with no uid, no save ever clears it.
        EXPECT_TRUE(record->isDirty);
        EXPECT_TRUE(record->lastViewed);
    }

    // A resume point survives a report without a duration.
    runTask(metadata.updatePlaybackPosition(Type::movie, "half", 0, 0));
    EXPECT_EQ(metadata.getById("half")->lastPosition, 5000);

    // An existing record keeps its type; the in-progress list is latest viewed first.
    runTask(metadata.updatePlaybackPosition(Type::episode, "half", 3000, 10000));
    EXPECT_EQ(metadata.getById("half")->itemType, Type::movie);
    QStringList inProgress;
    for (const MediaMetadata& record : metadata.continueWatching()) inProgress.append(record.id);
    // The latest report puts half ahead of edge. The records nearly and beyond were reset to
    // progress 0, so they are not in progress and do not appear.
    EXPECT_EQ(inProgress, QStringList({"half", "edge"}));

    // The box holds what memory holds, across a restart.
    reopen();
    BoxService boxes(store());
    const auto stored = runTask(boxes.get<MediaMetadata>(BoxService::kMediaMetadataBox, "half"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->lastPosition, 3000);
}

TEST_F(MediaHolders, TogglesCreateAndInvertTheirOwnFlag) {
    // There is no record for w1 yet, so the toggle creates one, with the type given here, progress
    // 0 and position 0.
    runTask(metadata.toggleWatchlist("w1", Type::series));
    auto record = metadata.getById("w1");
    ASSERT_TRUE(record);
    EXPECT_TRUE(metadata.isInWatchlist("w1"));
    EXPECT_FALSE(metadata.isInDownloads("w1"));
    EXPECT_EQ(record->itemType, Type::series);
    EXPECT_EQ(record->watchProgress, 0.0);
    EXPECT_EQ(record->lastPosition, 0);

    // The record exists now, so the type passed in these two calls is ignored and w1 stays a
    // series. Each toggle turns its own flag: the watchlist goes off while the download flag stays
    // on.
    runTask(metadata.toggleDownload("w1", Type::movie));
    runTask(metadata.toggleWatchlist("w1", Type::movie));
    EXPECT_FALSE(metadata.isInWatchlist("w1"));
    EXPECT_TRUE(metadata.isInDownloads("w1"));
    EXPECT_TRUE(metadata.contains("w1"));
    EXPECT_EQ(metadata.getById("w1")->itemType, Type::series);
    EXPECT_FALSE(metadata.isInWatchlist("nothing"));
}

TEST_F(MediaHolders, RowsFollowTheItemTypeAndTheCatalogue) {
    seedCatalogue();
    collections.setFilters({{CatalogueFilterType::isPopular, true}});  // hides c2
    // The filter takes effect later, not within the call. Waiting for one item and for loading to
    // end makes sure c2 is hidden before any row is built.
    ASSERT_TRUE(
        spinUntil([&] { return collections.items().size() == 1 && !collections.isLoading(); }));

    // Twelve reports follow and five become rows. An id lists its parents first, separated by
    // colons: s1:sea1:e1 is episode e1 in season sea1 of series s1, and c1:m2 is movie m2 in
    // collection c1.
    report(Type::movie, "m1");
    report(Type::movie, "gone");      // not in the catalogue
    report(Type::movie, "m3", 0.99);  // finished
    report(Type::series, "s1");
    // A record for a whole season gives no row, even though its series is in the catalogue.
    report(Type::season, "s1:sea1");
    report(Type::episode, "s1:sea1:e1");  // its season is downloaded first
    // The exception from this download must cost its own row and no other, so the rebuild still
    // delivers the rest.
    report(Type::episode, "s2:x:e9");     // its season download fails
    report(Type::collection, "c1");
    report(Type::collectionMovie, "c1:m2");
    report(Type::collectionMovie, "c2:m1");  // collection hidden by the filter
    report(Type::unknownMedia, "u1");
    report(Type::movie, ":m1");  // no first id

    auto views = makeViews(50ms);
    ASSERT_TRUE(spinUntil([&] { return views->continueWatchingViews().size() == 5; }));
    const QList<MediaViewModel> rows = views->continueWatchingViews();
    // The comparison covers order as well as content; the rows stand in the order of the reports
    // above.
    EXPECT_EQ(idsOf(rows), QStringList({"m1", "s1", "s1:sea1:e1", "c1", "c1:m2"}));

    EXPECT_EQ(rows[0].itemType, Type::movie);
    EXPECT_EQ(rows[0].title, "Title m1");
    EXPECT_EQ(rows[0].imageUrl, "posters/m1.jpg");
    EXPECT_EQ(rows[0].djNames, QStringList{"DJ Afro"});
    EXPECT_DOUBLE_EQ(rows[0].watchProgress.value_or(0), 0.5);
    EXPECT_EQ(rows[0].lastPosition, 5000);

    EXPECT_EQ(rows[1].title, "Title s1");
    EXPECT_EQ(rows[1].djNames, QStringList{"DJ Mo"});

    EXPECT_EQ(rows[2].itemType, Type::episode);
    EXPECT_EQ(rows[2].title, "Episode e1");
    // An episode row takes its title from the episode but its picture from the series.
    EXPECT_EQ(rows[2].imageUrl, "posters/s1.jpg");
    ASSERT_TRUE(rows[2].episode && rows[2].series);
    EXPECT_EQ(rows[2].series->id, "s1");

    EXPECT_EQ(rows[3].itemType, Type::collection);
    EXPECT_EQ(rows[3].title, "Title c1");
    EXPECT_EQ(rows[3].imageUrl, "posters/a.jpg");

    EXPECT_EQ(rows[4].itemType, Type::collectionMovie);
    // m2 was never put in the movies box, so title, picture and names have to come from the entry
    // inside collection c1.
    EXPECT_EQ(rows[4].title, "Movie m2");
    EXPECT_EQ(rows[4].imageUrl, "posters/x.jpg");
    EXPECT_EQ(rows[4].djNames, QStringList({"DJ A", "DJ B"}));
}

TEST_F(MediaHolders, ABurstOfChangesGivesOneRebuildAfterTheQuiet) {
    seedCatalogue();
    // 100 ms between changes against a 1-s quiet time leaves a wide margin on a busy machine.
    auto views = makeViews(1000ms);
    // Rebuild one happens without any report. Waiting for it first keeps it from being counted as
    // the result of the burst.
    ASSERT_TRUE(spinUntil([&] { return views->rebuildCount() == 1; }));
    for (int i = 1; i <= 10; ++i) {
        // The share climbs from 0.05 to 0.5, below the finishing mark, so m1 stays in progress and
        // the last value can be recognised in the row.
        report(Type::movie, "m1", i / 20.0);
        spin(100ms);
    }
    // The ten steps take about as long as the quiet time itself, so each change has to start the
    // wait anew for the count to stay at 1.
    EXPECT_EQ(views->rebuildCount(), 1);
    ASSERT_TRUE(spinUntil([&] { return views->rebuildCount() == 2; }));
    // Longer than the quiet time, so a second rebuild from the same burst would have run by now.
    spin(1500ms);
    EXPECT_EQ(views->rebuildCount(), 2);
    ASSERT_EQ(views->continueWatchingViews().size(), 1);
    EXPECT_DOUBLE_EQ(views->continueWatchingViews().first().watchProgress.value_or(0), 0.5);

    // After dispose the holder still takes reports, but they must not lead to a rebuild.
    views->dispose();
    report(Type::movie, "m3");
    spin(1500ms);
    EXPECT_EQ(views->rebuildCount(), 2);
}

TEST_F(MediaHolders, ClearAllDuringASlowRebuildLeavesTheRowsEmpty) {
    seedCatalogue();
    auto views = makeViews(50ms);
    report(Type::movie, "m1");
    ASSERT_TRUE(spinUntil([&] { return views->continueWatchingViews().size() == 1; }));

    // The next rebuild waits on a slow season download, and logout clears the records meanwhile.
    useSeasonDownload(1500ms);
    report(Type::episode, "s1:sea1:e1");
    // The clearing has to fall inside the rebuild. Without this wait the records could be gone
    // before the rebuild had read them, and nothing would be tested.
    ASSERT_TRUE(spinUntil([&] { return downloadRunning; }));
    // Created after the first row appeared, so it counts the changes from the clearing onwards.
    QSignalSpy changed(views.get(), &UserMediaViewsProvider::changed);
    runTask(metadata.clearAll());
    ASSERT_TRUE(spinUntil([&] { return views->continueWatchingViews().isEmpty(); }));

    // The held rebuild now resumes with the records it read before the clearing. The 300 ms that
    // follow also cover the 50 ms rebuild delay.
    ASSERT_TRUE(spinUntil([&] { return !downloadRunning; }));
    spin(300ms);
    EXPECT_TRUE(views->continueWatchingViews().isEmpty());
    // The one signal is for the rows becoming empty; the outdated rebuild must neither bring rows
    // back nor signal a change.
    EXPECT_EQ(changed.size(), 1);
}

}  // namespace
