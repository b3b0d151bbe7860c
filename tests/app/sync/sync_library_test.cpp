// The library sync and the season fetch against devcloud's object store.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "app/services/gzip_reader.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "tests/app/sync/sync_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using kv::test::gzip;
using kv::test::runTask;

namespace {

// Runs the library sync and the season fetch against files served by devcloud, then compares what
// they leave behind: box records, stored versions, emitted events, requests seen by the server and
// log lines. A typical test seeds a catalogue, changes the manifest, a served file or a stored
// version, runs a sync and looks at the result. Manager, receiver and event list belong to the
// fixture and keep their contents between syncs, so a test that syncs twice clears events and
// requests before measuring the second run. SeasonFetch builds on LibrarySync and reuses its box
// and meta helpers.
const QString kMeta = QString::fromLatin1(BoxService::kMetaBox);
// The order is part of the expectation: sections are handled one after another, and "all" comes
// last, after a run that got through them. A run that fails midway lacks "all".
const QStringList kAllEvents{"movies", "series", "collections", "all"};

// The flag is set after the await, so it turns true when the joined run has ended without an
// error. The references and the pointer are kept across the suspension, so their targets must
// outlive the coroutine.
QCoro::Task<> joinSync(SyncManager& manager, LibraryMetadataReceiver& receiver, bool* done) {
    co_await manager.performLibrarySync(receiver);
    *done = true;
}

// Helpers that set up the two sides a sync compares: the version stored locally in the meta box
// and the one announced by the served version.json.
class LibrarySync : public kv::test::SyncFixture {
protected:
    // Writes straight into the meta box, bypassing the manager, to fake the local version that the
    // next sync reads. The value is stored as qint64.
    void putMeta(const QString& key, qint64 value) {
        BoxService service = boxes();
        runTask(service.put<qint64>(kMeta, key, value));
    }
    // Counts by decoding the whole box as T, so T must be the record type kept in that box.
    template <typename T>
    qsizetype boxSize(const char* box) {
        BoxService service = boxes();
        return runTask(service.getAll<T>(QString::fromLatin1(box))).size();
    }
    // Reads the movies version alone. Tests also use it as the expected version of series and
    // collections, which relies on a seed giving the three sections the same number.
    qint64 version() const { return manifest()["movies_version"].toInteger(); }
    // The manifest text with the top-level key `key` replaced by the raw JSON `value`.
    void writeManifestWith(const QString& key, const QByteArray& value) {
        QJsonObject object = manifest();
        // Removed first, so the spliced text below cannot end up as a duplicate key.
        object.remove(key);
        QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
        // Splicing text keeps the exact spelling of the value, which a QJsonValue could normalise.
        // Compact output starts with "{" at index 0, so index 1 is right behind it: key
        // movies_version and value 2.0 give {"movies_version":2.0, followed by the old content.
        // The trailing comma needs at least one other key in the object. An empty value leaves the
        // key out.
        if (!value.isEmpty()) text.insert(1, "\"" + key.toUtf8() + "\":" + value + ",");
        writeLibraryFile(QStringLiteral("version.json"), text);
    }
};

TEST_F(LibrarySync, FirstSyncFillsTheBoxesAndAnUpToDateSyncDownloadsNothing) {
    seed(4, 3, 2);
    const qint64 remote = version();
    {
        // The inner block ends this capture before the second sync gets its own.
        kv::test::LogCapture downloads;
        sync();
        // Each section's file is kept in the private folder the log names.
        for (const QString section : {"movies", "series", "collections"}) {
            SCOPED_TRACE(section.toStdString());
            const QString prefix =
                QStringLiteral("🌐 Section [%1]: Downloading file to ").arg(section);
            // Stays empty if no line matches, and then opening the file below fails the test. If
            // several lines match, the last one wins.
            QString path;
            // What follows the prefix is the path plus three closing characters, which chopped(3)
            // removes.
            for (const QString& line : downloads.lines())
                if (line.startsWith(prefix)) path = line.mid(prefix.size()).chopped(3);
            QFile kept(path);
            QFile served(libraryDir + '/' + section + ".json.gz");
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << path.toStdString();
            ASSERT_TRUE(served.open(QIODevice::ReadOnly));
            // Equal bytes mean that the kept file is still compressed, exactly as it was served.
            EXPECT_EQ(kept.readAll(), served.readAll());
        }
    }
    EXPECT_EQ(events, kAllEvents);
    // ASSERT rather than EXPECT, because the lines below index into the list.
    ASSERT_EQ(receiver.calls.size(), 3);
    EXPECT_EQ(receiver.calls[0].section, u"movies");
    const QJsonArray genres = manifest()["movies"].toObject()["genres"].toArray();
    ASSERT_TRUE(receiver.calls[0].genres);
    EXPECT_EQ(receiver.calls[0].genres->size(), genres.size());
    EXPECT_TRUE(meta("library_lastSync"));
    EXPECT_EQ(meta("movies_genres")->toList().size(), genres.size());

    // On disk: a restarted store reads the same records and versions.
    reopen();
    // A new manager remembers nothing of the first run, so the second sync can learn the local
    // versions from the store alone.
    makeManager();
    EXPECT_EQ(boxSize<Movie>(BoxService::kMoviesBox), 4);
    EXPECT_EQ(boxSize<Series>(BoxService::kSeriesBox), 3);
    EXPECT_EQ(boxSize<Collection>(BoxService::kCollectionsBox), 2);
    for (const char* key : {"movies_version", "series_version", "collections_version"})
        EXPECT_EQ(meta(QString::fromLatin1(key))->toLongLong(), remote) << key;

    // Drops the downloads of the first sync, which would otherwise spoil the zero expected below.
    clearRequests();
    events.clear();
    kv::test::LogCapture logs;
    sync();
    // Sections that are up to date still emit their events. The manifest is fetched again, since
    // it is what tells the sync that nothing is newer.
    EXPECT_EQ(events, kAllEvents);
    EXPECT_EQ(requestCount("version.json"), 1);
    EXPECT_EQ(requestCount("movies.json.gz") + requestCount("series.json.gz") +
                  requestCount("collections.json.gz"),
              0);
    EXPECT_TRUE(logs.contains(QStringLiteral("✅ Section [movies] is up to date.")));
}

TEST_F(LibrarySync, ConcurrentRequestsShareOneRun) {
    seed(3, 2, 1);
    kv::test::LogCapture logs;
    // A QCoro task starts running when it is called, so this run is already active when the second
    // request arrives on the next line.
    auto first = manager->performLibrarySync(receiver);
    auto second = manager->performLibrarySync(receiver, QStringLiteral("movies"));
    // Waiting for the joiner first shows that it completes along with the run it joined, without
    // needing its own.
    runTask(std::move(second));
    runTask(std::move(first));
    // Queued events arrive through the event loop. The fixture's sync() takes care of that, but
    // this test calls the manager directly.
    kv::test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(logs.count(QStringLiteral(
                  "⚠️ SyncManager: Sync already in progress, returning active task...")),
              1);
    for (const char* file :
         {"version.json", "movies.json.gz", "series.json.gz", "collections.json.gz"})
        EXPECT_EQ(requestCount(QString::fromLatin1(file)), 1) << file;
    EXPECT_EQ(events, kAllEvents);  // the joiner's forced section is ignored
}

TEST_F(LibrarySync, RemoteVersionTable) {
    seed(2, 1, 1);
    // One spelling of the remote version, the local version it meets, the number the sync should
    // read from it and whether that leads to a download.
    struct Case {
        const char* key;
        QByteArray value;  // raw JSON; empty removes the key
        qint64 local;
        qint64 remote;
        bool downloads;
    };
    // Integers and integer text count: "4" in quotes against local 2 reads as 4 and downloads. The
    // values null, 2.0, "v5" and true read as 0, which against local 0 is nothing newer.
    const QList<Case> cases{
        {"movies_version", "3", 3, 3, false},    {"movies_version", "\"4\"", 2, 4, true},
        {"movies_version", "null", 0, 0, false},  // falls back to movies.version below
        {"movies_version", "2.0", 0, 0, false},  {"movies_version", "\"v5\"", 0, 0, false},
        {"movies_version", "true", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        QJsonObject base = manifest();
        QJsonObject movies = base["movies"].toObject();
        // Clears the section's own version, so an unusable top-level value finds no number in the
        // fallback and ends up as 0.
        movies["version"] = QJsonValue::Null;
        base["movies"] = movies;
        writeManifest(base);
        // Must follow writeManifest, because it reads the manifest back before replacing the key.
        writeManifestWith(QString::fromLatin1(c.key), c.value);
        putMeta(QStringLiteral("movies_version"), c.local);
        clearRequests();
        kv::test::LogCapture logs;
        sync(QStringLiteral("series"));  // keeps movies to the comparison below
        sync();
        EXPECT_TRUE(logs.contains(QStringLiteral("🔍 SyncManager [movies]: Remote=%1, Local=%2")
                                      .arg(c.remote)
                                      .arg(c.local)));
        // Counts both syncs since the clear. The forced one handles series alone, so a movies
        // download here comes from the version comparison.
        EXPECT_EQ(requestCount("movies.json.gz"), c.downloads ? 1 : 0);
        // A download stores the remote number; without one the local number stays untouched.
        EXPECT_EQ(meta("movies_version")->toLongLong(), c.downloads ? c.remote : c.local);
    }

    // The section's own "version" when the top-level key is absent.
    QJsonObject object = manifest();
    object.remove("movies_version");
    QJsonObject movies = object["movies"].toObject();
    // Given as text, so the fallback has to accept the quoted form too: 7 against local 2
    // downloads and stores 7.
    movies["version"] = "7";
    object["movies"] = movies;
    writeManifest(object);
    putMeta(QStringLiteral("movies_version"), 2);
    sync();
    EXPECT_EQ(meta("movies_version")->toLongLong(), 7);
}

TEST_F(LibrarySync, ForcedSectionDownloadsEvenAnOlderVersion) {
    seed(2, 1, 2);
    QJsonObject object = manifest();
    // Remote 1 is older than the local 5 set below, so a plain version comparison gives no reason
    // to download.
    object["collections_version"] = 1;
    writeManifest(object);
    putMeta(QStringLiteral("collections_version"), 5);
    sync(QStringLiteral("collections"));
    EXPECT_EQ(events, (QStringList{"collections", "all"}));
    // The stored version follows the manifest even downwards, from 5 to 1.
    EXPECT_EQ(meta("collections_version")->toLongLong(), 1);
    EXPECT_EQ(requestCount("movies.json.gz") + requestCount("series.json.gz"), 0);
    EXPECT_EQ(boxSize<Collection>(BoxService::kCollectionsBox), 2);
    // Forcing narrows the downloads and events to one section, but not the metadata hand-over,
    // which still covers the three sections of the manifest.
    EXPECT_EQ(receiver.calls.size(), 3);  // every section's metadata
    EXPECT_TRUE(meta("series_artists"));
}

TEST_F(LibrarySync, ABrokenSectionEndsTheRunAndKeepsItsBoxAndVersion) {
    seed(3, 2, 1);
    // Gives the boxes and versions a good state, so the loop can tell kept data from data that was
    // never there.
    sync();
    const qint64 stored = version();
    BoxService service = boxes();
    // Removes the stamp of the good run. If it exists later, a failed run must have written it.
    runTask(service.deleteKey<QVariant>(kMeta, QStringLiteral("library_lastSync")));

    // The bodies fail at different depths: unpacking, decoding the text, the shape of the
    // top-level value and the type of a field within a record. Ten bytes are the length of gzip's
    // fixed header, so the truncated body stops before its compressed data.
    const QList<std::pair<const char*, QByteArray>> bodies{
        {"not gzip", "plain bytes"},
        {"an object", gzip("{}")},
        {"a text", gzip("\"items\"")},
        {"a number", gzip("5")},
        {"an id that is no text", gzip("[{\"id\":5}]")},
        {"malformed UTF-8", gzip("[\"\xff\xfe\"]")},
        {"truncated gzip", gzip("[]").left(10)},
    };
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        QJsonObject object = manifest();
        // One above the stored number makes the three sections due for download. Series never
        // succeeds and collections is never reached, so the same number still works in the next
        // round; movies is reset below.
        object["movies_version"] = stored + 1;
        object["series_version"] = stored + 1;
        object["collections_version"] = stored + 1;
        writeManifest(object);
        // movies goes back to the generated file, so it succeeds first
        putMeta(QStringLiteral("movies_version"), stored);
        writeLibraryFile(QStringLiteral("series.json.gz"), body);
        events.clear();
        clearRequests();
        kv::test::LogCapture logs;
        sync();
        // Sections run in order, so movies is complete before series fails. Neither collections
        // nor "all" follows.
        EXPECT_EQ(events, QStringList{"movies"});
        EXPECT_EQ(meta("movies_version")->toLongLong(), stored + 1);
        EXPECT_EQ(meta("series_version")->toLongLong(), stored);
        // Still the two series of the first sync: a broken file must fail before the box is
        // touched.
        EXPECT_EQ(boxSize<Series>(BoxService::kSeriesBox), 2);
        EXPECT_EQ(requestCount("collections.json.gz"), 0);
        EXPECT_FALSE(meta("library_lastSync"));
        EXPECT_TRUE(logs.contains(QStringLiteral("❌ Section [series] Processing Error: ")));
        EXPECT_TRUE(logs.contains(QStringLiteral("❌ SyncManager Library Sync Error: ")));
    }
}

TEST_F(LibrarySync, AManifestThatIsNoObjectFailsTheRun) {
    seed(1, 1, 1);
    // Valid JSON, but an array, so the run stops before the first section and emits no event.
    writeLibraryFile(QStringLiteral("version.json"), "[1,2]");
    kv::test::LogCapture logs;
    sync();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(meta("library_lastSync"));
    EXPECT_TRUE(logs.contains(QStringLiteral(
        "❌ SyncManager Library Sync Error: Invalid version.json data received: [1,2]")));
}

TEST_F(LibrarySync, ClearAllLibraryCacheEmptiesTheCatalogue) {
    seed(2, 2, 1);
    sync();
    kv::test::LogCapture logs;
    runTask(manager->clearAllLibraryCache());
    EXPECT_EQ(boxSize<Movie>(BoxService::kMoviesBox), 0);
    EXPECT_EQ(boxSize<Series>(BoxService::kSeriesBox), 0);
    EXPECT_EQ(boxSize<Collection>(BoxService::kCollectionsBox), 0);
    // The version has to go with the records. If it stayed, the next sync would find the section
    // up to date and leave the box empty.
    EXPECT_FALSE(meta("movies_version"));
    EXPECT_TRUE(logs.contains(QStringLiteral("✅ SyncManager: Library cache cleared.")));
    clearRequests();
    sync();
    // The manifest has not changed since the first sync, so this download comes from the cleared
    // version alone.
    EXPECT_EQ(requestCount("movies.json.gz"), 1);
    EXPECT_EQ(boxSize<Movie>(BoxService::kMoviesBox), 2);
}

TEST_F(LibrarySync, AClearDuringTheBoxWriteCostsOnlyThatSectionAndAPassRefills) {
    seed(400, 1, 1);  // enough movies for the write to take several turns of the loop
    // As logout does it, queued as the write begins so that it lands between two slices:
    // clear the cache, then ask for a sync, which joins the running one.
    bool cleared = false;
    bool joinedDone = false;
    const int sink = kv::addLogSink([&](const QString& line) {
        // The flag makes this fire once. A refilling pass may log the same line, and a second
        // clear would then hit the refill.
        if (cleared || !line.startsWith(QStringLiteral("⚙️ Section [movies]"))) return;
        cleared = true;
        // Queued, so the clear runs from the event loop and not inside the log call, in the middle
        // of the manager's own work.
        QMetaObject::invokeMethod(
            manager.get(),
            [&] {
                // The clear is started before the join, and both are detached because the sink
                // cannot wait for them.
                kv::detach(QStringLiteral("clear"), manager->clearAllLibraryCache());
                kv::detach(QStringLiteral("join"), joinSync(*manager, receiver, &joinedDone));
            },
            Qt::QueuedConnection);
    });
    kv::test::LogCapture logs;
    sync();
    // The sink captures locals by reference, so it must be gone before the test returns.
    kv::removeLogSink(sink);
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(logs.contains(QStringLiteral(
        "❌ Section [movies] Processing Error: The library cache was cleared during the sync")));
    // The other sections went on in the same pass, and the catalogue is whole again by the
    // time the run (and the join that logout waits on) ends.
    EXPECT_TRUE(joinedDone);
    EXPECT_EQ(boxSize<Movie>(BoxService::kMoviesBox), 400);
    EXPECT_EQ(boxSize<Series>(BoxService::kSeriesBox), 1);
    EXPECT_EQ(boxSize<Collection>(BoxService::kCollectionsBox), 1);
    EXPECT_EQ(meta("movies_version")->toLongLong(), version());
    EXPECT_TRUE(meta("movies_genres"));
    // Checks for the final event and not for an exact list, which leaves open how often a section
    // reports when a further pass refills it.
    EXPECT_TRUE(events.contains(QStringLiteral("all")));
}

// Serves season files under ids chosen by the test, to see which id the stored seasons and
// episodes carry.
class SeasonFetch : public LibrarySync {
protected:
    // A generated season file with every mention of its series id replaced by "other".
    QByteArray foreignSeasonFile() {
        const QStringList files = QDir(libraryDir + "/seasons").entryList({"*.json.gz"});
        EXPECT_FALSE(files.isEmpty());
        // The suffix ".json.gz" has eight characters, so a file named s1.json.gz yields the id s1.
        const QString generatedId = files.value(0).chopped(8);
        QFile file(libraryDir + "/seasons/" + files.value(0));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray json = gunzip(file.readAll());
        // A plain text replacement over the whole JSON, so ids that contain the series id change
        // as well. The result is uncompressed; callers pack it again before serving it.
        json.replace(generatedId.toUtf8(), "other");
        return json;
    }
    QList<Season> seasonsOf(const QString& id) {
        BoxService service = boxes();
        return runTask(service.getSeriesSeasons(id));
    }
    // Gives the error text of the fetch, or "no error" when it succeeds.
    QString fetchError(const QString& id) {
        return kv::test::errorOf(manager->fetchSeasonEpisodes(id));
    }
};

TEST_F(SeasonFetch, StoresSeasonsAndEpisodesUnderTheSeriesAskedFor) {
    seed(1, 2, 0);
    // Unencoded, "#" would start a fragment and "?" a query, and the request would ask for a
    // shorter path than the file's.
    const QString id = QStringLiteral("a b#c?");  // must be percent-encoded
    const QByteArray json = foreignSeasonFile();
    const int seasonCount = QJsonDocument::fromJson(json)["seasons"].toArray().size();
    writeLibraryFile("seasons/" + id + ".json.gz", gzip(json));

    runTask(manager->fetchSeasonEpisodes(id));
    const QList<Season> seasons = seasonsOf(id);
    ASSERT_EQ(seasons.size(), seasonCount);
    BoxService service = boxes();
    qsizetype episodes = 0;
    for (const Season& season : seasons) {
        // The file says "other", so a match shows that the id comes from the request and not from
        // the file's content.
        EXPECT_EQ(season.seriesId, id);
        for (const Episode& episode : runTask(service.getSeasonEpisodes(season.id))) {
            EXPECT_EQ(episode.seriesId, id);
            EXPECT_EQ(episode.seasonId, season.id);
            ++episodes;
        }
    }
    // Without this, seasons that have no episodes would pass the loop unchecked.
    EXPECT_GT(episodes, 0);
    ASSERT_TRUE(meta("seasons_sync_" + id));
    EXPECT_TRUE(BoxService::parseStamp(*meta("seasons_sync_" + id)));

    // A file without "seasons" fails and keeps the cache, but drops the stamp.
    writeLibraryFile("seasons/" + id + ".json.gz", gzip("{\"other\":[]}"));
    // A missing "seasons" key is an error, unlike the empty list at the end of this test. Dropping
    // the stamp keeps the old seasons from counting as freshly synced.
    EXPECT_EQ(fetchError(id), "Invalid seasons data for series " + id);
    EXPECT_EQ(seasonsOf(id).size(), seasonCount);
    EXPECT_FALSE(meta("seasons_sync_" + id));

    // A broken season further down the file deletes nothing either.
    QJsonObject broken = QJsonDocument::fromJson(json).object();
    QJsonArray list = broken["seasons"].toArray();
    // A numeric id where text is expected. It comes last, so a fetch that stored or deleted season
    // by season would already have changed the box on reaching it.
    list.append(QJsonObject{{"id", 7}});
    broken["seasons"] = list;
    writeLibraryFile("seasons/" + id + ".json.gz", gzip(QJsonDocument(broken).toJson()));
    EXPECT_NE(fetchError(id), QStringLiteral("no error"));
    EXPECT_EQ(seasonsOf(id).size(), seasonCount);

    // An empty list empties the series' seasons and is fresh.
    writeLibraryFile("seasons/" + id + ".json.gz", gzip("{\"seasons\":[]}"));
    // An empty list is a valid answer: the old seasons go and the stamp returns.
    runTask(manager->fetchSeasonEpisodes(id));
    EXPECT_TRUE(seasonsOf(id).isEmpty());
    EXPECT_TRUE(meta("seasons_sync_" + id));
}

TEST_F(SeasonFetch, RefusesIdsThatCouldLeaveTheFolder) {
    seed(1, 1, 0);
    // Parent folder, both kinds of separator, the empty id and a single NUL character.
    for (const QString& id : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                              QStringLiteral(""), QString(QChar(u'\0'))}) {
        clearRequests();
        EXPECT_NE(fetchError(id), QStringLiteral("no error")) << id.toStdString();
        // The refusal must come before any request is sent.
        EXPECT_EQ(requestCount("seasons"), 0);
    }
    // A well-formed id does reach the server, and its 404 shows up in the error.
    EXPECT_EQ(fetchError(QStringLiteral("missing")).contains("404"), true);
}

}  // namespace
