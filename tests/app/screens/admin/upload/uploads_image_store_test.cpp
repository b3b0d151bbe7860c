// The upload cards' image store against devcloud's object store: its own folder and index,
// a poster fetched once and again only after six hours, at most ten downloads at a time.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/constants/image_stores.h"
#include "platform/async/async.h"
#include "platform/images/image_cache.h"
#include "platform/images/image_store.h"
#include "tests/platform/images/cloud_images.h"
#include "tests/support/run_task.h"

using kv::test::runTask;

namespace {

TEST(UploadsImageStore, KeepsAPosterSixHoursAndFetchesTenAtATime) {
    QTemporaryDir dir;
    QDateTime now(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    kv::ImageCache cache(dir.path());
    cache.setClock([&] { return now; });
    kv::test::CloudImages cloud;
    kv::ImageStore& store = cache.store(ImageStores::uploadsConfig());
    EXPECT_EQ(store.config().maxObjects, 300);
    EXPECT_TRUE(store.folder().startsWith(dir.path()));
    EXPECT_TRUE(store.folder().contains(QStringLiteral("uploadsCache")));
    EXPECT_TRUE(store.indexPath().contains(QStringLiteral("uploads_cache")));

    const QString key = QStringLiteral("posters/movies/upload.png");
    const QUrl url = runTask(cloud.upload(key, kv::test::CloudImages::png({8, 12}, Qt::blue),
                                          QStringLiteral("image/png")));
    const QString path = runTask(store.getFile(url));
    EXPECT_TRUE(QFile::exists(path));
    now = now.addSecs(6 * 3600 - 60);
    EXPECT_EQ(runTask(store.getFile(url)), path);
    EXPECT_EQ(runTask(cloud.requestCount(key)), 1);
    now = now.addSecs(120);  // past six hours since the download
    EXPECT_EQ(runTask(store.getFile(url)), path);
    EXPECT_EQ(runTask(cloud.requestCount(key)), 2);

    // Twelve posters asked for at once: ten run, two wait.
    QList<QUrl> urls;
    for (int i = 0; i < 12; ++i)
        urls.append(runTask(cloud.upload(QStringLiteral("posters/movies/p%1.png").arg(i),
                                         kv::test::CloudImages::png({4, 6}, Qt::red),
                                         QStringLiteral("image/png"))));
    for (const QUrl& each : urls) kv::detach(QStringLiteral("fetch"), store.getFile(each));
    EXPECT_EQ(store.runningDownloads(), 10);
    EXPECT_EQ(store.queuedDownloads(), 2);
    EXPECT_TRUE(kv::test::spinUntil(
        [&] { return store.runningDownloads() == 0 && store.queuedDownloads() == 0; },
        std::chrono::seconds(30)));
    EXPECT_EQ(store.fileCount(), 13);
}

}  // namespace
