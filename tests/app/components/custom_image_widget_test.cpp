/*
 * Checks how an image widget loads a network picture: the placeholder first, then the picture from
 * one shared request with a copy on disk, or the error image when the address has none. The
 * fixture gives each test its own temporary cache folder and image source. The tests build widgets
 * on a store of that cache and spin the event loop until the widget state changes.
 */
#include "app/widgets/custom_image_widget.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "platform/images/image_cache.h"
#include "platform/images/image_store.h"
#include "tests/platform/images/cloud_images.h"
#include "tests/support/run_task.h"

using State = CustomImageWidget::State;
using kv::test::runTask;
using kv::test::spinUntil;

namespace {

class NetworkImage : public ::testing::Test {
protected:
    kv::ImageStore& store() {
        return cache.store({.key = QStringLiteral("TrendingCache"),
                            .indexName = QStringLiteral("trending_cache"),
                            .stalePeriod = std::chrono::hours(24 * 7),
                            .maxObjects = 30});
    }
    CustomImageWidget::Options options(const QUrl& url) {
        return {.source = url.toString(),
                .height = 40,
                .width = 60,
                .fit = kv::ImageFit::cover,
                .store = &store()};
    }
    // Declared before the cache, which takes its path, and so removed only after the cache is
    // gone.
    QTemporaryDir dir;
    kv::ImageCache cache{dir.path()};
    kv::test::CloudImages cloud;
};

TEST_F(NetworkImage, APlaceholderThenTheImageFromOneRequestForTwoViews) {
    // The picture is 120 x 80 and the view 60 x 40, the same 3:2 shape, so cover halves it and
    // crops nothing.
    const QString key = QStringLiteral("trending/hero.png");
    const QUrl url = runTask(cloud.upload(key, kv::test::CloudImages::png({120, 80}, Qt::darkCyan),
                                          QStringLiteral("image/png")));
    // The stall must be in place before the widgets ask: it keeps the loading state there to be
    // grabbed and lets the second view ask while the first request is still open.
    runTask(cloud.addFault({{QStringLiteral("path"), QStringLiteral("/file/korvane-public/") + key},
                            {QStringLiteral("stallMs"), 400}}));
    CustomImageWidget first(options(url));
    CustomImageWidget second(options(url));
    first.show();
    second.show();
    EXPECT_EQ(first.state(), State::loading);
    // The 30 x 30 progress box sits in the middle, grey on grey.
    const QImage loading = first.grab().toImage();
    EXPECT_NE(loading.pixelColor(0, 0), QColor(0xFFF5F5F5));
    EXPECT_TRUE(loading.pixelColor(30, 20) == QColor(0xFFF5F5F5) ||
                loading.pixelColor(30, 20) == QColor(0xFFEEEEEE));

    ASSERT_TRUE(
        spinUntil([&] { return first.state() == State::shown && second.state() == State::shown; }));
    EXPECT_EQ(first.grab().toImage().pixelColor(30, 20), QColor(Qt::darkCyan));
    EXPECT_EQ(first.grab().toImage().pixelColor(0, 0),
              QColor(Qt::darkCyan));  // cover fills the box
    EXPECT_FALSE(first.showsErrorImage());
    // Both views are shown by now, so a count of 1 means that they shared the request.
    EXPECT_EQ(runTask(cloud.requestCount(key)), 1);

    // The store names a file by the hex SHA-1 of the fully encoded URL, in a folder named after
    // the store key. The bytes must equal the upload, not a scaled picture.
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex());
    QFile file(dir.filePath(QStringLiteral("TrendingCache/") + hash));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kv::test::CloudImages::png({120, 80}, Qt::darkCyan));
}

TEST_F(NetworkImage, A404ShowsTheErrorImage) {
    CustomImageWidget broken(options(cloud.urlOf(QStringLiteral("trending/missing.png"))));
    broken.show();
    ASSERT_TRUE(spinUntil([&] { return broken.state() == State::failed; }));
    EXPECT_TRUE(broken.showsErrorImage());
    // The error image is drawn (not the placeholder and not the plain failure box).
    CustomImageWidget reference(
        {.source = QString::fromLatin1(CustomImageWidget::kDefaultErrorImage),
         .height = 40,
         .width = 60,
         .fit = kv::ImageFit::cover});
    // The reference loads the error image as its own source with the same size and fit, so the two
    // grabs can be compared pixel by pixel.
    reference.show();
    ASSERT_TRUE(spinUntil([&] { return reference.state() == State::shown; }));
    EXPECT_EQ(broken.grab().toImage(), reference.grab().toImage());
    // A failed request must leave no file behind, or a later view could take it for the picture.
    EXPECT_EQ(store().fileCount(), 0);
}

}  // namespace
