// Holders built the way the app's scope builds them (no arguments) follow the process's
// library sync: its section events reload them and a series' seasons come through its
// season fetch, against devcloud's object store.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "app/core/init/app_init.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/services/gzip_reader.h"
#include "app/services/sync_manager.h"
#include "tests/app/sync/sync_fixture.h"
#include "tests/support/run_task.h"

namespace {

using kv::test::runTask;
using kv::test::spinUntil;

QStringList texts(const QJsonValue& list) {
    QStringList out;
    for (const QJsonValue& value : list.toArray()) out.append(value.toString());
    return out;
}

class CatalogueSyncRouting : public kv::test::SyncFixture {
protected:
    // The process's store and sync manager, pointed at a temporary folder and at this
    // test's namespace. Only one test of this program may do this.
    void useProcessInstances() {
        ASSERT_TRUE(appData.isValid());
        qputenv("KORVANE_PUBLIC_BUCKET_URL", bucketUrl().toString().toUtf8());
        kv::BoxStore::instance().init(appData.path());
        AppInit::registerAdapters(kv::BoxStore::instance());
        ASSERT_EQ(SyncManager::instance().libraryUrl(), manager->libraryUrl());
    }
    void TearDown() override { kv::BoxStore::instance().closeAll(); }

    QJsonArray readSection(const QString& file) {
        QFile gz(libraryDir + '/' + file);
        EXPECT_TRUE(gz.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(gunzip(gz.readAll())).array();
    }

    QTemporaryDir appData;
};

TEST_F(CatalogueSyncRouting, DefaultHoldersFollowTheProcessLibrarySync) {
    seed(4, 3, 2);
    useProcessInstances();
    MoviesProvider movies;
    SeriesProvider series;
    CollectionsProvider collections;
    AppMetadataProvider metadata;
    const auto settled = [&](qsizetype m, qsizetype s, qsizetype c) {
        return spinUntil([&] {
            return !movies.isLoading() && !series.isLoading() && !collections.isLoading() &&
                   movies.items().size() == m && series.items().size() == s &&
                   collections.items().size() == c;
        });
    };

    runTask(SyncManager::instance().performLibrarySync(metadata));
    ASSERT_TRUE(settled(4, 3, 2));
    const QJsonObject manifest = this->manifest();
    EXPECT_EQ(metadata.moviesMetadata().genres, texts(manifest["movies"]["genres"]));
    EXPECT_EQ(metadata.collectionsMetadata().artists, texts(manifest["collections"]["artists"]));
    EXPECT_FALSE(metadata.seriesMetadata().artists.isEmpty());

    // At the next start the lists come from "_metaBox", as the sync stored them.
    AppMetadataProvider restarted;
    runTask(restarted.init());
    EXPECT_EQ(restarted.moviesMetadata(), metadata.moviesMetadata());
    EXPECT_EQ(restarted.seriesMetadata(), metadata.seriesMetadata());
    EXPECT_EQ(restarted.collectionsMetadata(), metadata.collectionsMetadata());

    // A listed series without a season stamp fetches its file once; then it is fresh.
    const Series first = series.items().first();
    QFile seasonFile(libraryDir + "/seasons/" + first.id + ".json.gz");
    ASSERT_TRUE(seasonFile.open(QIODevice::ReadOnly));
    const qsizetype fileSeasons =
        QJsonDocument::fromJson(gunzip(seasonFile.readAll()))["seasons"].toArray().size();
    clearRequests();
    EXPECT_EQ(runTask(series.getSeasons(first.id)).size(), fileSeasons);
    EXPECT_EQ(runTask(series.getSeasons(first.id)).size(), fileSeasons);
    EXPECT_EQ(requestCount("seasons/"), 1);

    // A new movies version with one title reaches the movies holder through the events.
    QJsonObject next = manifest;
    next["movies_version"] = manifest["movies_version"].toInteger() + 1;
    const QJsonArray one{readSection("movies.json.gz").first()};
    writeLibraryFile("movies.json.gz", kv::test::gzip(QJsonDocument(one).toJson()));
    writeManifest(next);
    runTask(SyncManager::instance().performLibrarySync(metadata));
    ASSERT_TRUE(settled(1, 3, 2));
    EXPECT_EQ(movies.items().first().id, one.first()["id"].toString());
}

}  // namespace
