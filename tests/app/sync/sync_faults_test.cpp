// The library sync against what a bucket can do wrong: titles dropped from a file, a gzip
// bomb, a broken manifest, a download that stalls, and a receiver that goes mid-run.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string_view>

#include "app/core/app_scope.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/services/gzip_reader.h"
#include "platform/async/async.h"
#include "tests/app/core/app_test_env.h"
#include "tests/app/sync/sync_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using kv::test::gzip;
using kv::test::runTask;

namespace {

// Goes before a file name to form the request path that a fault is set on.
const QString kLibraryPath = QStringLiteral("/file/korvane-public/library/");

// The largest resident size the process has reached since the last reset.
qint64 peakResidentKb() {
    // Takes the number from the VmHWM line: "VmHWM:  123456 kB" loses its six-character label, is
    // trimmed, and the part before the space gives 123456. Returns -1 where the file or the line
    // is absent, which the caller takes as no measurement.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Writing 5 to clear_refs makes Linux set the peak back to the present resident size. If the file
// can't be opened, the old peak simply stays.
void resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

class SyncFaults : public kv::test::SyncFixture {
protected:
    // The ids are sorted, so comparisons don't depend on the order in which the box returns its
    // items; an expected list of several ids has to be sorted as well.
    template <typename T>
    QStringList idsIn(const char* box) {
        BoxService service = boxes();
        QStringList ids;
        for (const T& item : runTask(service.getAll<T>(QString::fromLatin1(box))))
            ids.append(item.id);
        ids.sort();
        return ids;
    }
    // Gives the file's elements as JSON for a test to edit and hand back to writeSection. Text
    // that doesn't parse as an array comes back as an empty one, so a test should check the size
    // it relies on.
    QJsonArray section(const QString& file) {
        QFile gz(libraryDir + '/' + file);
        EXPECT_TRUE(gz.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(gunzip(gz.readAll())).array();
    }
    void writeSection(const QString& file, const QJsonArray& items) {
        writeLibraryFile(file, gzip(QJsonDocument(items).toJson(QJsonDocument::Compact)));
    }
    // Moves every section's remote version one on.
    void bumpVersions() {
        QJsonObject object = manifest();
        for (const char* key : {"movies_version", "series_version", "collections_version"})
            object[QLatin1StringView(key)] = object[QLatin1StringView(key)].toInteger() + 1;
        writeManifest(object);
    }
    void addFault(const QJsonObject& fault) { (void)admin("POST", "/faults", fault); }
    void clearFaults() { (void)admin("DELETE", "/faults"); }
};

TEST_F(SyncFaults, TitlesDroppedFromTheFilesLeaveTheBoxesWithTheirSeasonsAndEpisodes) {
    seed(3, 2, 2);
    sync();
    const QJsonArray movies = section(QStringLiteral("movies.json.gz"));
    const QJsonArray series = section(QStringLiteral("series.json.gz"));
    const QJsonArray collections = section(QStringLiteral("collections.json.gz"));
    ASSERT_EQ(series.size(), 2);
    const QString dropped = series[0]["id"].toString();
    const QString kept = series[1]["id"].toString();
    // Both series get their seasons and episodes before anything is dropped, so the second sync
    // has something to remove for one and something to spare for the other.
    runTask(manager->fetchSeasonEpisodes(dropped));
    runTask(manager->fetchSeasonEpisodes(kept));
    BoxService service = boxes();
    const QList<Season> droppedSeasons = runTask(service.getSeriesSeasons(dropped));
    const QList<Season> keptSeasons = runTask(service.getSeriesSeasons(kept));
    ASSERT_FALSE(droppedSeasons.isEmpty());
    ASSERT_FALSE(keptSeasons.isEmpty());
    ASSERT_FALSE(runTask(service.getSeasonEpisodes(droppedSeasons[0].id)).isEmpty());

    // Removing index 1 of three leaves the first and the last, so the gap is in the middle of the
    // list.
    QJsonArray fewerMovies = movies;
    fewerMovies.removeAt(1);
    writeSection(QStringLiteral("movies.json.gz"), fewerMovies);
    writeSection(QStringLiteral("series.json.gz"), QJsonArray{series[1]});
    writeSection(QStringLiteral("collections.json.gz"), QJsonArray{});
    // The manifest is rewritten after the section files, so the new versions are announced once
    // the new contents are in place.
    bumpVersions();
    sync();

    QStringList expectedMovies{fewerMovies.at(0)["id"].toString(),
                               fewerMovies.at(1)["id"].toString()};
    expectedMovies.sort();
    EXPECT_EQ(idsIn<Movie>(BoxService::kMoviesBox), expectedMovies);
    EXPECT_EQ(idsIn<Series>(BoxService::kSeriesBox), QStringList{kept});
    EXPECT_TRUE(idsIn<Collection>(BoxService::kCollectionsBox).isEmpty());
    // The dropped series takes its seasons and episodes along; the kept one keeps its own.
    EXPECT_TRUE(runTask(service.getSeriesSeasons(dropped)).isEmpty());
    for (const Season& season : droppedSeasons)
        EXPECT_TRUE(runTask(service.getSeasonEpisodes(season.id)).isEmpty());
    EXPECT_EQ(runTask(service.getSeriesSeasons(kept)).size(), keptSeasons.size());
    EXPECT_FALSE(runTask(service.getSeasonEpisodes(keptSeasons[0].id)).isEmpty());
    // Two collections were there at the start, so the empty box above is the result of a removal.
    EXPECT_EQ(collections.size(), 2);
}

TEST_F(SyncFaults, ABombOrABrokenManifestKeepsTheCatalogueAndItsVersions) {
    seed(2, 2, 1);
    sync();
    const QStringList seriesBefore = idsIn<Series>(BoxService::kSeriesBox);
    const QVariant versionBefore = *meta(QStringLiteral("series_version"));
    const QVariant stampBefore = *meta(QStringLiteral("library_lastSync"));
    // 8 MiB against a text of 96 MiB, twelve times the limit.
    manager->setMaxInflatedSize(qsizetype(8) << 20);
    // An empty JSON array padded to 96 MB: valid, so only the limit stops it from
    // emptying the section.
    QByteArray bomb(96 << 20, ' ');
    bomb[0] = '[';
    bomb[bomb.size() - 1] = ']';
    // The plain text is released once compressed, so that its 96 MiB don't count in the resident
    // size from which the growth is measured.
    const QByteArray bombGz = gzip(bomb);
    bomb.clear();
    bomb.squeeze();
    // Under 1 MiB compressed, the file gives no hint of its size until it is inflated.
    ASSERT_LT(bombGz.size(), 1 << 20);

    const QJsonObject good = manifest();
    // The order matters. The first case raises the versions in the manifest on disk, which must
    // still be readable; the next two overwrite it with broken text, so the last one builds on the
    // copy taken beforehand.
    const QList<std::pair<const char*, std::function<void()>>> cases{
        {"a section past the inflate limit",
         [&] {
             bumpVersions();
             writeLibraryFile(QStringLiteral("series.json.gz"), bombGz);
         }},
        {"a manifest cut short", [&] { writeLibraryFile("version.json", "{\"movies_version\":"); }},
        {"a manifest that is no JSON", [&] { writeLibraryFile("version.json", "<html>"); }},
        {"a manifest with a list that is no list",
         [&] {
             QJsonObject object = good;
             QJsonObject movies = object["movies"].toObject();
             movies["genres"] = "Drama";
             object["movies"] = movies;
             // With a raised version too, a run that overlooked the bad list would see a changed
             // section and have a reason to request it.
             object["series_version"] = object["series_version"].toInteger() + 5;
             writeManifest(object);
         }},
    };
    for (const auto& [name, breakIt] : cases) {
        SCOPED_TRACE(name);
        breakIt();
        // Reset first, then read: the baseline is the size at this moment, not a peak left by an
        // earlier case. The request log is cleared as well, so the counts below belong to this
        // sync alone.
        resetPeakResident();
        const qint64 peakBefore = peakResidentKb();
        clearRequests();
        kv::test::LogCapture logs;
        sync();
        EXPECT_TRUE(logs.contains(QStringLiteral("❌ SyncManager Library Sync Error: ")));
        // A broken manifest asks for no section at all.
        if (std::string_view(name).starts_with("a manifest")) {
            for (const char* file : {"movies.json.gz", "series.json.gz", "collections.json.gz"})
                EXPECT_EQ(requestCount(QString::fromLatin1(file)), 0) << file;
        }
        EXPECT_EQ(idsIn<Series>(BoxService::kSeriesBox), seriesBefore);
        EXPECT_EQ(*meta(QStringLiteral("series_version")), versionBefore);
        EXPECT_EQ(*meta(QStringLiteral("library_lastSync")), stampBefore);
        // Bounded by the limit (twice it at most, as the buffer grows), not by the bomb.
        if (peakBefore > 0) {
            // 48 MiB lies between the 16 MiB that twice the limit allows and the 96 MiB of the
            // full text, leaving room for the rest of the sync.
            EXPECT_LT(peakResidentKb() - peakBefore, 48 * 1024);
        }
    }
    // Called directly with the same limit, the inflater throws; within a sync the same refusal
    // shows up as a logged error.
    EXPECT_THROW((void)gunzip(bombGz, 0, qsizetype(8) << 20), std::runtime_error);
}

TEST_F(SyncFaults, AStalledDownloadEndsTheRunWithinItsTimeOut) {
    seed(2, 1, 1);
    sync();
    const QVariant versionBefore = *meta(QStringLiteral("movies_version"));
    const QVariant stampBefore = *meta(QStringLiteral("library_lastSync"));
    manager->setDownloadTimeouts(std::chrono::milliseconds(700), std::chrono::seconds(60));
    // One bump serves the whole test: neither stalled run stores the new movies version, so the
    // final run still finds it changed.
    bumpVersions();
    for (const char* file : {"version.json", "movies.json.gz"}) {
        SCOPED_TRACE(file);
        addFault({{"path", kLibraryPath + QLatin1StringView(file)}, {"hang", true}});
        kv::test::LogCapture logs;
        // Well inside the runner's watchdog: the bucket never answers.
        sync();
        EXPECT_TRUE(logs.contains(QStringLiteral("❌ SyncManager Library Sync Error: %1: timed out")
                                      .arg(QLatin1StringView(file))));
        EXPECT_EQ(*meta(QStringLiteral("movies_version")), versionBefore);
        EXPECT_EQ(*meta(QStringLiteral("library_lastSync")), stampBefore);
        // Without this the fault on version.json would still be set in the second round, and the
        // run would stall there before reaching the movies file.
        clearFaults();
    }
    // Nothing is left holding the single flight: the next run is a run of its own.
    kv::test::LogCapture logs;
    sync();
    EXPECT_FALSE(logs.contains(QStringLiteral("Sync already in progress")));
    EXPECT_NE(*meta(QStringLiteral("movies_version")), versionBefore);
}

TEST_F(SyncFaults, ClosingTheScopeDuringAStalledDownloadLeavesTheRunHarmless) {
    seed(1, 1, 1);
    kv::test::AppTestEnv::instance();
    auto scope = std::make_unique<AppScope>();
    // The scope's own holder, written into by the sync once version.json arrives.
    AppMetadataProvider& metadata = scope->get<AppMetadataProvider>();
    addFault({{"path", kLibraryPath + "version.json"}, {"stallMs", 800}});
    bool done = false;
    // The pointers are passed as parameters because a coroutine copies those into its frame.
    // Captures would live in the lambda, a temporary that is gone after this statement while the
    // coroutine is still suspended.
    kv::detach(
        QStringLiteral("sync"),
        [](SyncManager* sync, LibraryMetadataReceiver* receiver, bool* finished) -> QCoro::Task<> {
            co_await sync->performLibrarySync(*receiver);
            *finished = true;
        }(manager.get(), &metadata, &done));
    // Lets the run start and wait on the manifest. The scope goes at about 100 ms and the answer
    // is held back for 800, so the receiver is gone by the time there is something to write into
    // it.
    kv::test::spin(std::chrono::milliseconds(100));
    scope.reset();
    ASSERT_TRUE(kv::test::spinUntil([&] { return done; }, std::chrono::seconds(20)));
    // The run went on for the boxes, which outlive any scope.
    EXPECT_EQ(idsIn<Movie>(BoxService::kMoviesBox).size(), 1);
}

}  // namespace
