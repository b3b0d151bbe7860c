// The movie upload's poster box: the chosen poster decoded once, off the UI thread, and
// painted from a pixmap of the box's size; the form shown again with the same files (as
// every change of the screen does) decodes nothing; the box's new size after a change of
// layout gets a pixmap of that size.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "app/constants/app_theme.h"
#include "app/screens/admin/movie_upload/media_upload_form.h"
#include "app/widgets/uploads/media_picker.h"
#include "app/widgets/uploads/poster_cover.h"
#include "app/widgets/uploads/poster_thumbnails.h"
#include "tests/support/run_task.h"

using kv::test::spinUntil;

namespace {

TEST(MoviePosterBox, DecodesOnceAndPaintsTheBoxSizedPicture) {
    AppTheme::install();
    PosterThumbnails::shared().clear();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("poster.jpg"));
    QImage image(1200, 1800, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 200));
    ASSERT_TRUE(image.save(path, "JPEG", 90));

    MediaUploadForm form(nullptr, {}, {});
    form.resize(900, 700);
    form.show();
    QWidget* box = form.posterBox();
    auto* cover = box->findChild<PosterCover*>();
    ASSERT_TRUE(cover);
    const int before = PosterThumbnails::shared().decodeCount();
    form.setState(path, QString(), std::nullopt, std::nullopt, false);
    ASSERT_TRUE(spinUntil([&] { return !cover->pixmap().isNull() && !cover->isLoading(); }));
    EXPECT_EQ(cover->pixmap().deviceIndependentSize().toSize(), box->size());
    const QColor middle = box->grab().toImage().pixelColor(box->width() / 2, box->height() / 3);
    EXPECT_LT(std::abs(middle.blue() - 200), 16) << middle.name().toStdString();
    EXPECT_LT(std::abs(middle.red() - 30), 16) << middle.name().toStdString();

    const int decoded = PosterThumbnails::shared().decodeCount();
    EXPECT_GE(decoded, before + 1);
    const qint64 key = cover->pixmap().cacheKey();
    for (int i = 0; i < 5; ++i) form.setState(path, QString(), std::nullopt, std::nullopt, false);
    box->repaint();
    EXPECT_EQ(PosterThumbnails::shared().decodeCount(), decoded);
    EXPECT_EQ(cover->pixmap().cacheKey(), key);

    // Narrow: the boxes stack and the poster's box changes width.
    const QSize wide = box->size();
    form.resize(500, 900);
    ASSERT_TRUE(spinUntil([&] { return box->size() != wide; }));
    kv::test::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(cover->pixmap().deviceIndependentSize().toSize(), box->size());

    // Removed: the prompt again, and no picture.
    form.setState(QString(), QString(), std::nullopt, std::nullopt, false);
    EXPECT_TRUE(cover->pixmap().isNull());
}

}  // namespace
