/*
 * Checks the typed cache that BoxService keeps in box files, both through the service's results
 * and through the files' sizes and contents. Records go in under a key taken from each one by a
 * function the test passes, and come back in key order. Several tests call reopen() and build a
 * new BoxService on the store, so that what they read comes from disk and not from memory. Others
 * cover a failed open, compaction, the removal of seasons and episodes along with their series,
 * and sync stamps, which are local-time text in the meta box.
 */
#include "app/services/box_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <ctime>

#include "platform/box/box_error.h"
#include "tests/app/support/box_fixture.h"
#include "tests/app/support/sample_records.h"
#include "tests/support/run_task.h"

namespace {

using namespace kv::test;

// saveAll and syncAll take a function like this to learn the key of each record; here the key is
// the record's own id.
QString movieId(const Movie& m) {
    return m.id;
}
QString seriesId(const Series& s) {
    return s.id;
}

class BoxServiceTest : public BoxFixture {
protected:
    // Built on the fixture's store. After reopen() the tests make a new service from store()
    // instead of using this one again.
    BoxService service{store()};
};

TEST_F(BoxServiceTest, TypedGetPutAndKeyOrder) {
    EXPECT_FALSE(runTask(service.get<Movie>(BoxService::kMoviesBox, "m1")).has_value());
    runTask(service.saveAll<Movie>(
        BoxService::kMoviesBox, {sampleMovie("b"), sampleMovie("B"), sampleMovie("a")}, movieId));
    const QList<Movie> all = runTask(service.getAll<Movie>(BoxService::kMoviesBox));
    ASSERT_EQ(all.size(), 3);
    // Keys sort by character code, not alphabetically: B is 0x42, a is 0x61 and b is 0x62. The
    // order of saving was b, B, a.
    EXPECT_EQ(all[0].id, "B");
    EXPECT_EQ(all[1].id, "a");
    EXPECT_EQ(all[2].id, "b");

    runTask(service.deleteKey<Movie>(BoxService::kMoviesBox, "a"));
    EXPECT_FALSE(runTask(service.get<Movie>(BoxService::kMoviesBox, "a")).has_value());
    runTask(service.clearBox<Movie>(BoxService::kMoviesBox));
    EXPECT_TRUE(runTask(service.getAll<Movie>(BoxService::kMoviesBox)).isEmpty());
    // Clearing cuts the file to zero bytes; delete frames appended after the old data would have
    // left it larger.
    EXPECT_EQ(QFile(boxFilePath(BoxService::kMoviesBox)).size(), 0);

    // A key the file format cannot hold is refused before anything is written.
    const qint64 size = QFile(boxFilePath(BoxService::kMoviesBox)).size();
    // The file is empty at this point, so even part of a frame written before the refusal would
    // show up as growth.
    EXPECT_THROW(
        runTask(service.put<Movie>(BoxService::kMoviesBox, QString(256, u'k'), sampleMovie())),
        kv::BoxError);
    EXPECT_EQ(QFile(boxFilePath(BoxService::kMoviesBox)).size(), size);

    // A box open with one type cannot be asked for with another.
    EXPECT_THROW(runTask(service.get<Series>(BoxService::kMoviesBox, "x")), kv::BoxError);
}

TEST_F(BoxServiceTest, InstancesShareOneOpenBox) {
    BoxService other(store());
    // Both start before either is awaited.
    auto first = service.openTypedBox<Movie>(BoxService::kMoviesBox);
    // The second open starts without waiting for the first, so it has to end up on the same box
    // instead of loading a separate copy of the file.
    auto second = other.openTypedBox<Movie>(BoxService::kMoviesBox);
    kv::Box<Movie> a = runTask(std::move(first));
    kv::Box<Movie> b = runTask(std::move(second));
    a.put("m1", sampleMovie("m1"));
    // The write went through one handle and is read through the other, then through the other
    // service, so all of them share one set of entries.
    EXPECT_TRUE(b.contains("m1"));
    EXPECT_EQ(runTask(other.get<Movie>(BoxService::kMoviesBox, "m1"))->title, "Title m1");
}

TEST_F(BoxServiceTest, FailedOpenIsRetriedByTheNextCall) {
    // A well-formed frame the store cannot decode (type byte 13) keeps the box shut.
    appendRawFrame(BoxService::kMoviesBox, "m1", [](kv::BoxWriter& w) { w.writeByte(13); });
    // Two failing calls in a row show that the first failure does not leave a half-read box behind
    // for the second to use.
    EXPECT_THROW(runTask(service.get<Movie>(BoxService::kMoviesBox, "m1")), kv::BoxError);
    EXPECT_THROW(runTask(service.get<Movie>(BoxService::kMoviesBox, "m1")), kv::BoxError);
    ASSERT_TRUE(QFile::remove(boxFilePath(BoxService::kMoviesBox)));
    // With the bad file gone the same service must open the box afresh. Had it remembered the
    // earlier error, this put would throw too.
    runTask(service.put<Movie>(BoxService::kMoviesBox, "m2", sampleMovie("m2")));
    EXPECT_TRUE(runTask(service.get<Movie>(BoxService::kMoviesBox, "m2")).has_value());
}

TEST_F(BoxServiceTest, SyncAllMirrorsTheList) {
    QList<Movie> movies;
    for (int i = 0; i < 70; ++i) movies.append(sampleMovie(QStringLiteral("m%1").arg(i)));
    runTask(service.syncAll<Movie>(BoxService::kMoviesBox, movies, movieId));

    Movie renamed = sampleMovie("m5");
    renamed.title = "New";
    // The second list overwrites m5, adds one record and drops the other 69, so a sync has to
    // delete as well as write.
    runTask(service.syncAll<Movie>(BoxService::kMoviesBox, {renamed, sampleMovie("new")}, movieId));
    // Reopening makes the next reads come from the file, which proves that the deletions were
    // written and not just applied in memory.
    reopen();
    BoxService fresh(store());
    QList<Movie> kept = runTask(fresh.getAll<Movie>(BoxService::kMoviesBox));
    ASSERT_EQ(kept.size(), 2);
    // Key order puts m5 before new, so the renamed record comes first.
    EXPECT_EQ(kept[0].title, "New");
    EXPECT_EQ(kept[1].id, "new");

    // An empty list empties the box, for good.
    runTask(fresh.syncAll<Movie>(BoxService::kMoviesBox, {}, movieId));
    EXPECT_TRUE(runTask(fresh.getAll<Movie>(BoxService::kMoviesBox)).isEmpty());
    reopen();
    EXPECT_TRUE(store().openBox<Movie>(BoxService::kMoviesBox).keys().isEmpty());
}

TEST_F(BoxServiceTest, EmptyingABoxOfSupersededFramesCompactsIt) {
    // 61 writes of one key leave 60 superseded frames; the delete makes 61 with no live
    // key left, which must compact (and not divide by the live count).
    runTask(service.saveAll<Movie>(BoxService::kMoviesBox, QList<Movie>(61, sampleMovie("m1")),
                                   movieId));
    // The file must hold frames before the sync; otherwise the size of 0 checked below would prove
    // nothing about compaction.
    ASSERT_GT(QFile(boxFilePath(BoxService::kMoviesBox)).size(), 0);
    runTask(service.syncAll<Movie>(BoxService::kMoviesBox, {}, movieId));
    EXPECT_EQ(QFile(boxFilePath(BoxService::kMoviesBox)).size(), 0);
}

// The second sync leaves out s1, so its seasons a1 and a2 and its episode e1 must go with it. s2
// stays in the list with a changed title, and its season b1 and episode e2 must survive the
// rewrite of their series.
TEST_F(BoxServiceTest, SyncAllOfSeriesTakesSeasonsAndEpisodesAlong) {
    runTask(service.syncAll<Series>(BoxService::kSeriesBox,
                                    {sampleSeries("s1"), sampleSeries("s2")}, seriesId));
    runTask(service.cacheMultipleSeasons(
        {sampleSeason("a1", "s1", 1), sampleSeason("a2", "s1", 2), sampleSeason("b1", "s2", 1)}));
    runTask(service.cacheMultipleEpisodes(
        {sampleEpisode("e1", "s1", "a1", 1), sampleEpisode("e2", "s2", "b1", 1)}));
    Series renamed = sampleSeries("s2");
    renamed.title = "Renamed";
    runTask(service.syncAll<Series>(BoxService::kSeriesBox, {renamed}, seriesId));

    const QList<Series> series = runTask(service.getAll<Series>(BoxService::kSeriesBox));
    ASSERT_EQ(series.size(), 1);
    EXPECT_EQ(series[0].title, "Renamed");
    EXPECT_TRUE(runTask(service.getSeriesSeasons("s1")).isEmpty());
    EXPECT_EQ(runTask(service.getSeriesSeasons("s2")).size(), 1);
    EXPECT_FALSE(runTask(service.getCachedEpisode("e1")).has_value());
    EXPECT_TRUE(runTask(service.getCachedEpisode("e2")).has_value());
}

TEST_F(BoxServiceTest, SeasonsAndEpisodesHelpers) {
    EXPECT_TRUE(runTask(service.getSeriesSeasons("s1")).isEmpty());
    // The seasons of s1 are cached as 3, 1, 2 and must come back as 1, 2, 3. Season y1 belongs to
    // another series and must stay out of the result.
    runTask(
        service.cacheMultipleSeasons({sampleSeason("x3", "s1", 3), sampleSeason("x1", "s1", 1),
                                      sampleSeason("x2", "s1", 2), sampleSeason("y1", "s2", 1)}));
    QList<qint64> numbers;
    for (const Season& s : runTask(service.getSeriesSeasons("s1"))) numbers.append(s.seasonNumber);
    EXPECT_EQ(numbers, (QList<qint64>{1, 2, 3}));

    // Episode 2 is stored before episode 1 to test the sorting, and e9 sits in season x2 to test
    // that episodes are picked by season and not just by series.
    runTask(service.cacheMultipleEpisodes({sampleEpisode("e2", "s1", "x1", 2),
                                           sampleEpisode("e1", "s1", "x1", 1),
                                           sampleEpisode("e9", "s1", "x2", 1)}));
    const QList<Episode> episodes = runTask(service.getSeasonEpisodes("x1"));
    ASSERT_EQ(episodes.size(), 2);
    EXPECT_EQ(episodes[0].id, "e1");
    EXPECT_EQ(episodes[1].id, "e2");

    // Empty caches write nothing at all.
    const qint64 sizeBefore = QFile(boxFilePath(BoxService::kEpisodesBox)).size();
    runTask(service.cacheMultipleEpisodes({}));
    runTask(service.cacheMultipleSeasons({}));
    // An unknown series matches no episode, so the delete must not append a frame either.
    runTask(service.deleteSeriesEpisodes("nobody"));
    EXPECT_EQ(QFile(boxFilePath(BoxService::kEpisodesBox)).size(), sizeBefore);

    // Removes the seasons and episodes of s1 together; the season of s2 in the same box is left
    // alone.
    runTask(service.deleteCompleteSeriesData("s1"));
    EXPECT_TRUE(runTask(service.getSeriesSeasons("s1")).isEmpty());
    EXPECT_EQ(runTask(service.getSeriesSeasons("s2")).size(), 1);
    EXPECT_TRUE(runTask(service.getSeasonEpisodes("x1")).isEmpty());
}

TEST_F(BoxServiceTest, SyncStamps) {
    // This is the value getLastSync gives when it has no usable stamp: midnight on 1 January 2000
    // in local time, not the Unix epoch.
    const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
    EXPECT_EQ(runTask(service.getLastSync("library")), epoch);

    // The lower bound is moved back by 1 ms, so a stamp cut to whole milliseconds still falls
    // inside the range.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    runTask(service.setLastSync("library"));
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime stamp = runTask(service.getLastSync("library"));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(stamp.timeSpec(), Qt::LocalTime);
    // The stamp is stored under the name given plus _lastSync, as text with six fraction digits
    // and no zone.
    const auto text = runTask(service.get<QString>(BoxService::kMetaBox, "library_lastSync"));
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(
        QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}$)").match(*text).hasMatch())
        << text->toStdString();

    // A given time, e.g. a server's in UTC, is stored in the same local form.
    const QDateTime server = QDateTime(QDate(2026, 12, 16), QTime(14, 0, 0, 123), Qt::UTC);
    runTask(service.setLastSync("library", server));
    // QDateTime compares instants, so the local time read back equals the UTC time given although
    // their clock readings may differ.
    EXPECT_EQ(runTask(service.getLastSync("library")), server);
    // Only milliseconds are known, so the last three of the six digits are zeros: .123 is written
    // as .123000.
    EXPECT_EQ(runTask(service.get<QString>(BoxService::kMetaBox, "library_lastSync")),
              server.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz") + "000");

    // Stamps written elsewhere: microseconds become milliseconds; garbage and other types
    // read as the epoch.
    runTask(service.put<QString>(BoxService::kMetaBox, "media_metadata_last_sync_u1_lastSync",
                                 "2024-05-01T10:20:30.123456"));
    // The last three digits are cut off: .123456 reads as 123 ms.
    EXPECT_EQ(runTask(service.getLastSync("media_metadata_last_sync_u1")),
              QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 123), Qt::LocalTime));
    runTask(service.put<QString>(BoxService::kMetaBox, "x_lastSync", "soon"));
    EXPECT_EQ(runTask(service.getLastSync("x")), epoch);
    // A number where text is expected must read as no stamp; a type error here would stop the
    // caller from syncing.
    runTask(service.put<qint64>(BoxService::kMetaBox, "y_lastSync", 5));
    EXPECT_EQ(runTask(service.getLastSync("y")), epoch);
}

// The stamp text has no zone, so in the hour repeated when the clocks go back it could read
// back an hour late; a stamp must never name a later time than it was given.
TEST_F(BoxServiceTest, ASyncStampNeverReadsBackLaterThanItsTime) {
    // qgetenv returns an empty array both for an unset variable and for an empty one, so a
    // separate flag decides whether to restore TZ or to unset it.
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library rereads TZ when tzset is called. The zone belongs to the whole process, so the
    // same call follows the restore at the end, for the tests that run later.
    tzset();
    // 02:30 local happens twice on 25 October 2026: at 00:30 and at 01:30 UTC.
    for (const QTime utc : {QTime(0, 15), QTime(0, 30), QTime(1, 30), QTime(2, 30)}) {
        const QDateTime when(QDate(2026, 10, 25), utc, Qt::UTC);
        SCOPED_TRACE(when.toString(Qt::ISODate).toStdString());
        runTask(service.setLastSync("library", when));
        const QDateTime stamp = runTask(service.getLastSync("library"));
        // 01:30 UTC may read back as 00:30 UTC, one hour early, and that is accepted. The opposite
        // error, 00:30 reading back as 01:30, is what this line rules out.
        EXPECT_LE(stamp, when);
        EXPECT_GE(stamp, when.addSecs(-3600));
    }
    if (hadZone) {
        qputenv("TZ", zone);
    } else {
        qunsetenv("TZ");
    }
    tzset();
}

TEST_F(BoxServiceTest, MetaBoxListsAndLibraryClear) {
    // The manifest's lists arrive as lists of any values.
    runTask(service.put<QVariantList>(BoxService::kMetaBox, "movies_genres",
                                      QVariantList{"action", "drama"}));
    runTask(service.put<qint64>(BoxService::kMetaBox, "movies_version", 3));
    runTask(service.put<QString>(BoxService::kMetaBox, "seasons_sync_s1", "2024-01-01T00:00:00"));
    runTask(service.setLastSync("library"));
    runTask(service.setLastSync("user_purchases_last_sync_u1"));
    // The list was put as QVariantList and is read below as QStringList, so the box is reopened to
    // make that conversion start from the stored form.
    reopen();
    BoxService fresh(store());
    EXPECT_EQ(runTask(fresh.get<QStringList>(BoxService::kMetaBox, "movies_genres")),
              (QStringList{"action", "drama"}));
    EXPECT_EQ(runTask(fresh.get<qint64>(BoxService::kMetaBox, "movies_version")), 3);

    // The genre list, the version number and the library stamp go, while the per-series season
    // sync and the user's purchase stamp stay.
    runTask(fresh.clearLibraryMetadata());
    // The meta box mixes strings, numbers and lists, so it is opened with QVariant values to list
    // its keys.
    kv::Box<QVariant> meta = runTask(fresh.openMapBox());
    QStringList left;
    for (const kv::BoxKey& key : meta.keys()) left.append(key.text());
    EXPECT_EQ(left, (QStringList{"seasons_sync_s1", "user_purchases_last_sync_u1_lastSync"}));
}

}  // namespace
