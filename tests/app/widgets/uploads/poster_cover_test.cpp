// A poster box's picture: decoded once per file and box size, off the UI thread, shared by
// boxes of the same size; a smaller box scales what is there, a larger one decodes again
// unless the whole file is already decoded; a file that is no image shows none; a path
// changed or a box destroyed while its decode runs never gets the late picture.

#include "app/widgets/uploads/poster_cover.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "app/widgets/uploads/poster_thumbnails.h"
#include "tests/support/run_task.h"

using kv::test::spinUntil;

namespace {

class PosterCoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        PosterThumbnails::shared().clear();
    }

    // A JPEG of `size` in one colour.
    QString poster(const QString& name, QColor colour, QSize size = QSize(400, 600)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "JPEG", 95));
        return path;
    }
    static int decodes() { return PosterThumbnails::shared().decodeCount(); }
    // Waits until `cover` has no decode of its own running.
    static bool settled(const PosterCover& cover) {
        return spinUntil([&] { return !cover.isLoading() && !cover.pixmap().isNull(); });
    }
    // A box in a shown window: a hidden widget hears of its new size only when shown.
    QWidget* box(QSize size) {
        auto* out = new QWidget(&window);
        out->resize(size);
        window.show();
        out->show();
        return out;
    }
    static QColor middle(const QPixmap& pixmap) {
        const QImage image = pixmap.toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
    static bool near(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
               std::abs(a.blue() - b.blue()) < 12;
    }

    QTemporaryDir dir;
    QWidget window;
};

TEST_F(PosterCoverTest, DecodesOncePerSizeAndFollowsTheBox) {
    const QString path = poster(QStringLiteral("red.jpg"), QColor(200, 30, 30));
    QWidget* shown = box(QSize(100, 140));
    PosterCover cover(shown);
    int changes = 0;
    QObject::connect(&cover, &PosterCover::changed, [&] { ++changes; });
    const int before = decodes();
    cover.setPath(path);
    // Nothing is decoded on the UI thread: the picture comes later.
    EXPECT_TRUE(cover.isLoading());
    EXPECT_TRUE(cover.pixmap().isNull());
    ASSERT_TRUE(settled(cover));
    EXPECT_EQ(decodes(), before + 1);
    EXPECT_EQ(cover.pixmap().size(), QSize(100, 140));
    EXPECT_TRUE(near(middle(cover.pixmap()), QColor(200, 30, 30)));
    EXPECT_GE(changes, 2);

    // The same path again, and another box of the same size: nothing decoded.
    const qint64 key = cover.pixmap().cacheKey();
    cover.setPath(path);
    EXPECT_EQ(cover.pixmap().cacheKey(), key);
    PosterCover twinCover(box(QSize(100, 140)));
    twinCover.setPath(path);
    EXPECT_FALSE(twinCover.pixmap().isNull()) << "a kept picture shows at once";
    EXPECT_EQ(decodes(), before + 1);

    // Smaller: scaled from what is there, at once.
    shown->resize(80, 100);
    EXPECT_EQ(cover.pixmap().size(), QSize(80, 100));
    EXPECT_EQ(decodes(), before + 1);

    // Larger: scaled up meanwhile, then decoded at the new size.
    shown->resize(300, 400);
    EXPECT_EQ(cover.pixmap().size(), QSize(300, 400));
    EXPECT_EQ(decodes(), before + 2);
    ASSERT_TRUE(spinUntil(
        [&] { return PosterThumbnails::shared().find(path, QSize(300, 400)).width() > 0; }));
    EXPECT_EQ(PosterThumbnails::shared().find(path, QSize(300, 400)).size(), QSize(300, 450));
    EXPECT_EQ(cover.pixmap().size(), QSize(300, 400));

    // Beyond the file's own size the whole picture is decoded once; wider still asks nothing.
    shown->resize(800, 300);
    ASSERT_TRUE(spinUntil(
        [&] { return !PosterThumbnails::shared().find(path, QSize(800, 300)).isNull(); }));
    EXPECT_EQ(PosterThumbnails::shared().find(path, QSize(800, 300)).size(), QSize(400, 600));
    EXPECT_EQ(decodes(), before + 3);
    shown->resize(900, 300);
    EXPECT_EQ(cover.pixmap().size(), QSize(900, 300));
    EXPECT_EQ(decodes(), before + 3);
}

TEST_F(PosterCoverTest, NoImageShowsNoneAndLateDecodesGoNowhere) {
    // Not an image: no picture and nothing loading, so the form shows its prompt.
    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    PosterCover cover(box(QSize(100, 140)));
    cover.setPath(text);
    ASSERT_TRUE(spinUntil([&] { return !cover.isLoading(); }));
    EXPECT_TRUE(cover.failed());
    EXPECT_TRUE(cover.pixmap().isNull());

    // A path changed while its decode runs: only the second file's picture is shown.
    const QString blue = poster(QStringLiteral("blue.jpg"), QColor(20, 40, 210), QSize(1600, 2400));
    const QString green = poster(QStringLiteral("green.jpg"), QColor(20, 180, 40));
    cover.setPath(blue);
    cover.setPath(green);
    ASSERT_TRUE(settled(cover));
    ASSERT_TRUE(spinUntil(
        [&] { return !PosterThumbnails::shared().find(blue, QSize(100, 140)).isNull(); }));
    EXPECT_TRUE(near(middle(cover.pixmap()), QColor(20, 180, 40)));
    EXPECT_FALSE(cover.failed());

    // A box destroyed while its decode runs: the picture is kept for the next box, and the
    // gone one is never touched (the sanitizer would tell).
    const QString orange = poster(QStringLiteral("orange.jpg"), QColor(230, 120, 20));
    QWidget* gone = box(QSize(120, 160));
    (new PosterCover(gone))->setPath(orange);
    delete gone;
    ASSERT_TRUE(spinUntil(
        [&] { return !PosterThumbnails::shared().find(orange, QSize(120, 160)).isNull(); }));
}

}  // namespace
