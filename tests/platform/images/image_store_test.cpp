/*
 * Checks how a disk-backed image store downloads, reuses, expires and evicts files, against a test
 * cloud that counts requests and can be told to fail or stall. A test uploads a picture, asks the
 * store for its URL, and then compares the returned path, the folder's contents and the cloud's
 * request count. The count is what tells a file served from disk from one fetched again. Time
 * comes from a clock the tests move by hand, so ages in days need no waiting.
 */
#include "platform/images/image_store.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/images/image_cache.h"
#include "platform/images/image_errors.h"
#include "tests/platform/images/cloud_images.h"
#include "tests/support/run_task.h"

using kv::ImageCache;
using kv::ImageStore;
using kv::ImageStoreConfig;
using kv::test::runTask;

namespace {

// Members are destroyed in reverse order, so the cache goes before the temporary folder it works
// in.
class Store : public ::testing::Test {
protected:
    Store() {
        cache = std::make_unique<ImageCache>(dir.path());
        // The lambda reads the fixture's time at each call, so changing `now` later moves the
        // cache's clock too.
        cache->setClock([this] { return now; });
    }

    ImageStore& store(int maxObjects = 300, int parallel = 10) {
        return cache->store(ImageStoreConfig{.key = QStringLiteral("moviesCache"),
                                             .indexName = QStringLiteral("movies_cache"),
                                             .stalePeriod = std::chrono::hours(24 * 7),
                                             .maxObjects = maxObjects,
                                             .maxConcurrentDownloads = parallel});
    }

    // Runs the upload to its end and gives the URL to ask the store for. The default picture is 8
    // by 6 pixels.
    QUrl put(const QString& key, const QColor& color = Qt::red) {
        return runTask(cloud.upload(key, kv::test::CloudImages::png({8, 6}, color),
                                    QStringLiteral("image/png")));
    }
    // Counts requests that reached the cloud, so an answer from disk leaves it unchanged.
    int served(const QString& key) { return runTask(cloud.requestCount(key)); }

    QTemporaryDir dir;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    std::unique_ptr<ImageCache> cache;
    kv::test::CloudImages cloud;
};

TEST_F(Store, TwoCallersShareOneDownloadAndTheFileIsNamedByTheUrlHash) {
    const QUrl url = put(QStringLiteral("posters/a b.png"));
    ImageStore& s = store();
    // Both calls are made before either task is waited on, so the second arrives while the first
    // download is still running and has to join it.
    auto first = s.getFile(url);
    auto second = s.getFile(url);
    EXPECT_EQ(s.runningDownloads(), 1);
    const QString path = runTask(std::move(first));
    EXPECT_EQ(runTask(std::move(second)), path);
    EXPECT_EQ(served(QStringLiteral("posters/a b.png")), 1);

    // The hash covers the fully encoded URL, where the space in the key is written %20. SHA-1 in
    // hex gives a name of 40 characters, with no extension.
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex());
    EXPECT_EQ(path, dir.filePath(QStringLiteral("moviesCache/") + hash));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kv::test::CloudImages::png({8, 6}, Qt::red));

    // A fresh file is served from disk, also by a cache opened anew on the same folder.
    EXPECT_EQ(runTask(s.getFile(url)), path);
    // Writes the index out now, so the cache opened next on this folder can find the file in it.
    s.flushIndex();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("moviesCache/movies_cache.json"))));
    ImageCache reopened(dir.path());
    reopened.setClock([this] { return now; });
    EXPECT_EQ(runTask(reopened
                          .store(ImageStoreConfig{.key = QStringLiteral("moviesCache"),
                                                  .indexName = QStringLiteral("movies_cache"),
                                                  .stalePeriod = std::chrono::hours(24 * 7),
                                                  .maxObjects = 300})
                          .getFile(url)),
              path);
    // Still one request after four calls: two shared the download, and one in each cache was
    // answered from disk.
    EXPECT_EQ(served(QStringLiteral("posters/a b.png")), 1);
}

TEST_F(Store, FailuresStoreNothing) {
    ImageStore& s = store();
    // Signed like a private object: the error text, which callers may log, holds neither
    // the signature nor the rest of the address.
    QUrl signedUrl = cloud.urlOf(QStringLiteral("posters/missing.png"));
    signedUrl.setQuery(QStringLiteral("sig=s3cr3t-signature"));
    try {
        runTask(s.getFile(signedUrl));
        // Reached only if the call did not throw; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "a 404 gave a file";
    } catch (const kv::ImageFetchError& e) {
        EXPECT_EQ(e.status(), 404);
        EXPECT_STREQ(e.what(), "HTTP 404");
    }
    try {
        runTask(s.getFile(QUrl(QStringLiteral("ftp://host/p.png?sig=s3cr3t-signature"))));
        ADD_FAILURE() << "an ftp address gave a file";
    } catch (const kv::ImageFetchError& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains("s3cr3t")) << e.what();
    }
    // The upload claims to be image/png but its bytes are not, so the declared type alone must not
    // get a file stored.
    const QUrl text = runTask(cloud.upload(QStringLiteral("posters/note.png"), "not an image",
                                           QStringLiteral("image/png")));
    EXPECT_THROW(runTask(s.getFile(text)), kv::ImageFetchError);
    EXPECT_THROW(runTask(s.getFile(QUrl(QStringLiteral("file:///etc/passwd")))),
                 kv::ImageFetchError);
    EXPECT_EQ(s.fileCount(), 0);
    // Looks at the folder itself as well as the store's count, so a leftover partial file would
    // show up here.
    EXPECT_EQ(QDir(s.folder()).entryList(QDir::Files).size(), 0);
}

TEST_F(Store, AStaleFileIsFetchedAgainAndServesWhenTheRefetchFails) {
    const QUrl url = put(QStringLiteral("posters/stale.png"));
    ImageStore& s = store();
    const QString path = runTask(s.getFile(url));
    // Six days is inside the 7-day period, so the next call must not reach the cloud.
    now = now.addDays(6);
    runTask(s.getFile(url));
    EXPECT_EQ(served(QStringLiteral("posters/stale.png")), 1);
    now = now.addDays(2);  // 8 days after the download: past the 7-day period
    EXPECT_EQ(runTask(s.getFile(url)), path);
    EXPECT_EQ(served(QStringLiteral("posters/stale.png")), 2);
    now = now.addDays(1);  // fresh again after the refetch
    runTask(s.getFile(url));
    EXPECT_EQ(served(QStringLiteral("posters/stale.png")), 2);

    // The last download is now 31 days old, so the store has to ask again and meets the fault
    // added next.
    now = now.addDays(30);
    runTask(cloud.addFault(
        {{QStringLiteral("path"), QStringLiteral("/file/korvane-public/posters/stale.png")},
         {QStringLiteral("status"), 500}}));
    // The 500 does not reach the caller: the old file's path comes back instead of an exception.
    EXPECT_EQ(runTask(s.getFile(url)), path);
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(Store, TheLeastRecentlyUsedFileIsEvictedAboveTheMaximum) {
    QList<QUrl> urls;
    for (int i = 0; i < 4; ++i) urls.append(put(QStringLiteral("posters/lru%1.png").arg(i)));
    ImageStore& s = store(3);
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths.append(runTask(s.getFile(urls[i])));
        // A minute between uses gives each file its own stamp: lru0 at 12:00, lru1 at 12:01, lru2
        // at 12:02.
        now = now.addSecs(60);
    }
    runTask(s.getFile(urls[0]));  // lru0 is now the most recent; lru1 the oldest
    // The fourth file exceeds the limit of 3. By last use the order is lru1, lru2, lru0, lru3, so
    // lru1 goes.
    runTask(s.getFile(urls[3]));
    EXPECT_EQ(s.fileCount(), 3);
    EXPECT_FALSE(QFile::exists(paths[1]));
    EXPECT_FALSE(s.cachedPath(urls[1]).has_value());
    EXPECT_TRUE(QFile::exists(paths[0]));
    EXPECT_TRUE(QFile::exists(paths[2]));
    // Same stamps from a stopped clock still order by use.
    runTask(s.getFile(urls[2]));
    // The clock has stood at 12:03 since lru0 was read, so lru0, lru3 and lru2 share a stamp.
    // Fetching lru1 again must evict lru0, the first of them used.
    runTask(s.getFile(urls[1]));
    EXPECT_FALSE(s.cachedPath(urls[0]).has_value());
    s.flushIndex();
    EXPECT_EQ(QDir(s.folder()).entryList(QDir::Files).size(), 4);  // three files and the index
}

TEST_F(Store, DownloadsRunAtMostTheStoresLimitNewestFirst) {
    QList<QUrl> urls;
    for (int i = 0; i < 5; ++i) urls.append(put(QStringLiteral("slow/%1.png").arg(i)));
    // The stall keeps the first downloads running long enough for the later ones to queue behind
    // them.
    runTask(cloud.addFault({{QStringLiteral("path"), QStringLiteral("/file/korvane-public/slow/*")},
                            {QStringLiteral("stallMs"), 300},
                            {QStringLiteral("count"), 5}}));
    ImageStore& s = store(300, 2);
    std::vector<QCoro::Task<QString>> tasks;
    // Starts all five without waiting, so two take the slots and three queue.
    for (const QUrl& url : urls) tasks.push_back(s.getFile(url));
    EXPECT_EQ(s.runningDownloads(), 2);
    EXPECT_EQ(s.queuedDownloads(), 3);
    int most = 0;
    EXPECT_TRUE(kv::test::spinUntil([&] {
        most = std::max(most, s.runningDownloads());
        return s.runningDownloads() == 0 && s.queuedDownloads() == 0;
    }));
    EXPECT_LE(most, 2);
    for (auto& task : tasks) EXPECT_TRUE(QFile::exists(runTask(std::move(task))));
    const QStringList order =
        runTask(cloud.requestedPaths(QStringLiteral("/file/korvane-public/slow/")));
    ASSERT_EQ(order.size(), 5);
    // Images 0 and 1 start at once; of the waiting 2, 3 and 4 the newest goes first, so the third
    // request is for 4.
    EXPECT_EQ(order[2], QStringLiteral("/file/korvane-public/slow/4.png"));
}

TEST_F(Store, AQueuedDownloadNobodyWantsIsDropped) {
    const QUrl busy = put(QStringLiteral("posters/busy.png"));
    const QUrl dropped = cloud.urlOf(QStringLiteral("posters/dropped.png"));
    // With one slot, the busy download makes the next URL wait in the queue.
    ImageStore& s = store(300, 1);
    auto running = s.getFile(busy);
    auto first = s.getFile(dropped);
    auto second = s.getFile(dropped);
    // Each call withdraws one caller's interest; the entry leaves the queue only when both have
    // withdrawn.
    s.abandon(dropped);
    EXPECT_EQ(s.queuedDownloads(), 1);  // the second caller still wants it
    s.abandon(dropped);
    EXPECT_EQ(s.queuedDownloads(), 0);
    EXPECT_THROW(runTask(std::move(first)), kv::ImageFetchCancelled);
    EXPECT_THROW(runTask(std::move(second)), kv::ImageFetchCancelled);
    // Letting the busy download finish frees the slot, which shows that the dropped URL is not
    // started afterwards.
    runTask(std::move(running));
    EXPECT_EQ(served(QStringLiteral("posters/dropped.png")), 0);
}

}  // namespace
