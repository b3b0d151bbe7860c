/*
 * Drives the loader against real downloads from devcloud: a request answers pending at first, a
 * ready signal follows once the outcome is known, and asking again gives the pixmap or the
 * failure. The tests compare the number of signals with the number of GET requests served, which
 * shows what was shared, remembered or never sent.
 */
#include "platform/images/image_loader.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/images/image_cache.h"
#include "platform/images/image_store.h"
#include "tests/platform/images/cloud_images.h"
#include "tests/support/run_task.h"

using kv::ImageLoader;
using kv::test::runTask;
using kv::test::spinUntil;

namespace {

class Loader : public ::testing::Test {
protected:
    kv::ImageStore& store(int parallel = 10) {
        return cache.store({.key = QStringLiteral("searchCache"),
                            .indexName = QStringLiteral("search_cache"),
                            .stalePeriod = std::chrono::hours(24),
                            .maxObjects = 30,
                            .maxConcurrentDownloads = parallel});
    }

    // Members are destroyed in reverse order, so the loader and the cache are gone before the
    // temporary directory is removed.
    QTemporaryDir dir;
    kv::ImageCache cache{dir.path()};
    kv::test::CloudImages cloud;
    ImageLoader loader;
};

TEST_F(Loader, PendingThenAPixmapDecodedAtTheCellSize) {
    const QUrl url = runTask(cloud.upload(QStringLiteral("grid/a.png"),
                                          kv::test::CloudImages::png({64, 48}, Qt::blue),
                                          QStringLiteral("image/png")));
    QSignalSpy ready(&loader, &ImageLoader::ready);
    EXPECT_EQ(loader.request(url, store(), {32, 32}).status, ImageLoader::Status::pending);
    EXPECT_EQ(loader.request(url, store(), {32, 32}).status, ImageLoader::Status::pending);
    EXPECT_EQ(loader.request(url, store(), {16, 12}, kv::ImageFit::contain, 2.0).status,
              ImageLoader::Status::pending);
    // Three requests but two signals: the first two ask for the same size and share one result,
    // the third differs in size, fit and pixel ratio.
    ASSERT_TRUE(spinUntil([&] { return ready.count() == 2; }));
    EXPECT_EQ(ready.first().first().toUrl(), url);

    const auto cover = loader.request(url, store(), {32, 32});
    ASSERT_EQ(cover.status, ImageLoader::Status::ready);
    // The 64 x 48 source is scaled by the larger of 32/64 and 32/48, so by 2/3: 42.67 x 32,
    // rounded to 43 x 32.
    EXPECT_EQ(cover.pixmap.size(), QSize(43, 32));  // covers 32 x 32, no larger
    EXPECT_EQ(cover.pixmap.toImage().pixelColor(5, 5), QColor(Qt::blue));
    const auto sharp = loader.request(url, store(), {16, 12}, kv::ImageFit::contain, 2.0);
    ASSERT_EQ(sharp.status, ImageLoader::Status::ready);
    // size() counts device pixels: 16 x 12 at ratio 2 is 32 x 24.
    EXPECT_EQ(sharp.pixmap.size(), QSize(32, 24));
    EXPECT_EQ(sharp.pixmap.devicePixelRatio(), 2.0);
    // Both sizes were decoded from one download.
    EXPECT_EQ(runTask(cloud.requestCount(QStringLiteral("grid/a.png"))), 1);
    EXPECT_EQ(loader.pendingCount(), 0);
}

TEST_F(Loader, AFailedUrlStaysFailedUntilRetried) {
    // Nothing is uploaded under this key, so the download fails.
    const QUrl url = cloud.urlOf(QStringLiteral("grid/none.png"));
    QSignalSpy ready(&loader, &ImageLoader::ready);
    EXPECT_EQ(loader.request(url, store(), {32, 32}).status, ImageLoader::Status::pending);
    // The signal reports a failure as well as a success; the status has to be asked for.
    ASSERT_TRUE(spinUntil([&] { return ready.count() == 1; }));
    EXPECT_EQ(loader.request(url, store(), {32, 32}).status, ImageLoader::Status::failed);
    // The failure belongs to the URL and not to the size, so a size not asked for before fails at
    // once too, without another GET.
    EXPECT_EQ(loader.request(url, store(), {64, 64}).status, ImageLoader::Status::failed);
    EXPECT_EQ(runTask(cloud.requestCount(QStringLiteral("grid/none.png"))), 1);
    loader.retry(url);
    EXPECT_EQ(loader.request(url, store(), {32, 32}).status, ImageLoader::Status::pending);
    ASSERT_TRUE(spinUntil([&] { return ready.count() == 2; }));
}

TEST_F(Loader, ACellScrolledAwayBeforeItsDownloadStartsCostsNoRequest) {
    const QUrl busy = runTask(cloud.upload(QStringLiteral("grid/busy.png"),
                                           kv::test::CloudImages::png({8, 8}, Qt::red),
                                           QStringLiteral("image/png")));
    const QUrl away = runTask(cloud.upload(QStringLiteral("grid/away.png"),
                                           kv::test::CloudImages::png({8, 8}, Qt::green),
                                           QStringLiteral("image/png")));
    QSignalSpy ready(&loader, &ImageLoader::ready);
    // With one download at a time, busy takes the only slot and away has to wait behind it. The
    // order of the two requests matters, and so does cancelling before the event loop runs:
    // otherwise away could already have started.
    auto& s = store(1);
    (void)loader.request(busy, s, {8, 8});
    (void)loader.request(away, s, {8, 8});
    loader.cancel(away);
    ASSERT_TRUE(spinUntil([&] { return ready.count() == 1; }));
    EXPECT_EQ(ready.first().first().toUrl(), busy);
    EXPECT_EQ(loader.pendingCount(), 0);
    // The upload itself was a POST, which requestCount leaves out, so 0 means the image was never
    // fetched.
    EXPECT_EQ(runTask(cloud.requestCount(QStringLiteral("grid/away.png"))), 0);
    // Back in view: it loads.
    EXPECT_EQ(loader.request(away, s, {8, 8}).status, ImageLoader::Status::pending);
    ASSERT_TRUE(spinUntil([&] { return ready.count() == 2; }));
    EXPECT_EQ(loader.request(away, s, {8, 8}).status, ImageLoader::Status::ready);
}

}  // namespace
