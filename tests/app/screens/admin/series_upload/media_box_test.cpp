// The series upload's media boxes: the poster decoded once, off the UI thread, and drawn from
// a pixmap of the box's size; the same file again decodes nothing; a video gives no picture,
// only the chosen box's frame.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "app/constants/app_theme.h"
#include "app/screens/admin/series_upload/series_details_form.h"
#include "app/widgets/uploads/poster_cover.h"
#include "app/widgets/uploads/poster_thumbnails.h"
#include "tests/app/screens/admin/support/upload_test_media.h"
#include "tests/support/run_task.h"

using kv::test::spinUntil;

namespace {

TEST(SeriesMediaBox, ShowsThePosterDecodedOnceAndNoPictureForAVideo) {
    AppTheme::install();
    PosterThumbnails::shared().clear();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("poster.jpg"));
    QImage image(1000, 1500, QImage::Format_RGB32);
    // A single flat colour survives any scaling or cropping of the 2:3 portrait into the 240x200
    // box, so one sampled pixel can identify the poster.
    image.fill(QColor(210, 40, 40));
    ASSERT_TRUE(image.save(path, "JPEG", 90));

    series_upload::MediaBox box(QStringLiteral("image"));
    box.resize(240, 200);
    box.show();
    auto* cover = box.findChild<PosterCover*>();
    ASSERT_TRUE(cover);
    // The counter belongs to the shared thumbnails, so the checks below measure the increase from
    // this baseline, not an absolute count.
    const int before = PosterThumbnails::shared().decodeCount();
    box.setFile(path);
    EXPECT_EQ(box.file(), path);
    // The decode finishes off the UI thread, so the test must wait for the pixmap before reading
    // its size or colour.
    ASSERT_TRUE(spinUntil([&] { return !cover->pixmap().isNull(); }));
    EXPECT_EQ(PosterThumbnails::shared().decodeCount(), before + 1);
    // Device-independent size divides out the pixel ratio: at a ratio of 2, a 480x400 pixmap still
    // matches the 240x200 box.
    EXPECT_EQ(cover->pixmap().deviceIndependentSize().toSize(), box.size());
    const QColor middle = box.grab().toImage().pixelColor(120, 100);
    // The tolerance absorbs JPEG loss: red from 195 to 225 passes.
    EXPECT_LT(std::abs(middle.red() - 210), 16) << middle.name().toStdString();
    EXPECT_LT(std::abs(middle.green() - 40), 16) << middle.name().toStdString();
    for (int i = 0; i < 5; ++i) box.setFile(path);
    EXPECT_EQ(PosterThumbnails::shared().decodeCount(), before + 1);

    series_upload::MediaBox clip(QStringLiteral("video_library"));
    clip.resize(240, 200);
    clip.show();
    clip.setFile(kv::test::uploadMedia().mov);
    auto* clipCover = clip.findChild<PosterCover*>();
    // A pixmap is also null while loading, so the null check below means something only once
    // loading has ended.
    ASSERT_TRUE(spinUntil([&] { return !clipCover->isLoading(); }));
    EXPECT_TRUE(clipCover->pixmap().isNull());
    EXPECT_EQ(clip.file(), kv::test::uploadMedia().mov);
}

}  // namespace
