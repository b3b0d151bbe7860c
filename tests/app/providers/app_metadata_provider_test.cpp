// The catalogue metadata holder over a real "_metaBox".

#include "app/providers/catalogue/app_metadata_provider.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QSignalSpy>
#include <memory>

#include "app/core/init/app_init.h"
#include "tests/app/support/box_fixture.h"
#include "tests/platform/box/box_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace {

using kv::test::runTask;

class AppMetadataProviderTest : public kv::test::BoxFixture {
protected:
    void putMeta(const QString& key, const QVariant& value) {
        BoxService boxes(store());
        runTask(boxes.put<QVariant>(QString::fromLatin1(BoxService::kMetaBox), key, value));
    }
};

// The library sync stores each manifest list as a list of values, and null for a list the
// manifest lacks.
TEST_F(AppMetadataProviderTest, InitReadsEachSectionAsTheSyncStoresIt) {
    putMeta("movies_genres", QVariantList{"Action", "Drama"});
    putMeta("movies_artists", QVariant::fromValue(nullptr));
    putMeta("series_artists", QVariantList{"DJ Afro"});
    putMeta("collections_genres", QVariantList{"Mix", QVariant::fromValue<qint64>(7)});
    putMeta("collections_artists", QStringLiteral("not a list"));
    putMeta("movies_trendingIds", QVariantList{"m1"});
    reopen();  // read back from the file

    AppMetadataProvider metadata(store());
    QSignalSpy changes(&metadata, &AppMetadataProvider::changed);
    kv::test::LogCapture logs;
    runTask(metadata.init());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(metadata.moviesMetadata(), (ContentMetadata{{"Action", "Drama"}, {}}));
    EXPECT_EQ(metadata.seriesMetadata(), (ContentMetadata{{}, {"DJ Afro"}}));
    // Elements become their texts, as the sync hands them over; a non-list is empty.
    EXPECT_EQ(metadata.collectionsMetadata(), (ContentMetadata{{"Mix", "7"}, {}}));
    EXPECT_TRUE(logs.contains("⚠️ AppMetadataProvider: collections_artists holds"));

    // An empty box gives empty lists.
    AppMetadataProvider fresh(store());
    BoxService boxes(store());
    runTask(boxes.clearBox<QVariant>(QString::fromLatin1(BoxService::kMetaBox)));
    runTask(fresh.init());
    EXPECT_EQ(fresh.moviesMetadata(), ContentMetadata::empty());
}

// While "_metaBox" opens on a pool thread the UI thread goes on; a holder destroyed meanwhile
// is not touched when the open ends.
TEST_F(AppMetadataProviderTest, AHolderGoneWhileTheBoxOpensIsNotTouched) {
    putMeta("movies_genres", QVariantList{"Action"});
    store().closeAll();
    kv::test::Faults faults;
    kv::BoxStore gated(std::make_shared<kv::test::FaultyFileSystem>(faults));
    gated.init(folder());
    AppInit::registerAdapters(gated);
    faults.gate.hold(QStringLiteral("_metabox.box"));
    auto metadata = std::make_unique<AppMetadataProvider>(gated);
    QCoro::Task<> loading = metadata->init();
    const auto releaseOnExit = qScopeGuard([&] { faults.gate.release(); });
    ASSERT_TRUE(faults.gate.waitUntilHeld());
    EXPECT_FALSE(gated.isBoxOpen(BoxService::kMetaBox));

    metadata.reset();
    faults.gate.release();
    runTask(std::move(loading));
    EXPECT_TRUE(gated.isBoxOpen(BoxService::kMetaBox));
}

TEST_F(AppMetadataProviderTest, UpdateMetadataReplacesOnlyTheNamedSection) {
    AppMetadataProvider metadata(store());
    metadata.updateMetadata("movies", QStringList{"Action"}, QStringList{"DJ A"}, QStringList{"m1"},
                            std::nullopt);
    QSignalSpy changes(&metadata, &AppMetadataProvider::changed);
    metadata.updateMetadata("series", std::nullopt, QStringList{"DJ B"}, std::nullopt,
                            std::nullopt);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(metadata.seriesMetadata(), (ContentMetadata{{}, {"DJ B"}}));
    EXPECT_EQ(metadata.moviesMetadata(), (ContentMetadata{{"Action"}, {"DJ A"}}));

    kv::test::LogCapture logs;
    metadata.updateMetadata("seasons", QStringList{"X"}, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(logs.contains("⚠️ AppMetadataProvider: No content type specified for update"));
    EXPECT_EQ(metadata.collectionsMetadata(), ContentMetadata::empty());
}

}  // namespace
