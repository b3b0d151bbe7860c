// The collection upload's poster cells, offscreen and without a cloud: each picked poster is
// decoded once and shown in its cell; typing on any page, and an entry added (which makes
// the cards again), decodes nothing and leaves every cell with its picture; a screen closed
// while its posters decode is never called back.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/constants/app_theme.h"
#include "app/screens/admin/collection_upload/collection_upload_screen.h"
#include "app/widgets/uploads/poster_thumbnails.h"
#include "tests/app/screens/admin/support/upload_test_media.h"
#include "tests/app/support/screen_scope.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/text_field.h"

using kv::test::runTask;
using kv::test::spinUntil;
using namespace collection_upload;

namespace {

const QColor kColours[] = {QColor(200, 30, 30), QColor(20, 40, 210), QColor(20, 170, 60)};
constexpr int kEntries = 3;

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 &&
           std::abs(a.blue() - b.blue()) < 16;
}

class CollectionPosters : public ::testing::Test {
protected:
    void SetUp() override {
        AppTheme::install();
        PosterThumbnails::shared().clear();
        for (int i = 0; i < kEntries; ++i) {
            // Large enough that a decode on the UI thread would be felt.
            QImage image(1200, 1800, QImage::Format_RGB32);
            image.fill(kColours[i]);
            posters.append(dir.filePath(QStringLiteral("poster-%1.jpg").arg(i)));
            ASSERT_TRUE(image.save(posters.last(), "JPEG", 90));
        }
        scope = std::make_unique<kv::test::ScreenScope>([this](AppScope& s) {
            s.context().services().mediaPicker = [this] {
                auto queued = std::make_unique<kv::test::QueuedPicker>();
                picker = queued.get();
                return std::unique_ptr<MediaPicker>(std::move(queued));
            };
        });
    }
    void TearDown() override {
        screen.reset();
        scope.reset();
    }

    void openScreen() {
        screen = std::make_unique<CollectionUploadScreen>();
        screen->resize(1300, 900);
        screen->show();
    }
    // Entries with a title and the posters, picked as a user picks them.
    void addEntries() {
        for (int i = 0; i < kEntries; ++i) {
            screen->addMovieEntry();
            picker->images.push_back(posters[i]);
            runTask(screen->pickPoster(i));
        }
    }
    [[nodiscard]] MovieSelectionForm& movies() const { return *screen->moviesForm(); }
    [[nodiscard]] bool cellsShown() const {
        for (int i = 0; i < kEntries; ++i)
            if (!movies().posterCell(i) || movies().posterCell(i)->pixmap().isNull()) return false;
        return true;
    }
    [[nodiscard]] QList<qint64> cellKeys() const {
        QList<qint64> keys;
        for (int i = 0; i < kEntries; ++i) keys.append(movies().posterCell(i)->pixmap().cacheKey());
        return keys;
    }
    // What the window shows in the middle of each cell: its poster's colour, not an empty box.
    void expectPicturesOnScreen() {
        const QImage shown = screen->grab().toImage();
        for (int i = 0; i < kEntries; ++i) {
            QLabel* cell = movies().posterCell(i);
            ASSERT_TRUE(cell->isVisible()) << "cell " << i;
            const QPoint middle = cell->mapTo(screen.get(), cell->rect().center());
            EXPECT_TRUE(near(shown.pixelColor(middle), kColours[i]))
                << "cell " << i << " shows " << shown.pixelColor(middle).name().toStdString();
        }
    }
    static void typeInto(kv::TextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), text);
    }
    static int decodes() { return PosterThumbnails::shared().decodeCount(); }

    QTemporaryDir dir;
    QStringList posters;
    std::unique_ptr<kv::test::ScreenScope> scope;
    std::unique_ptr<CollectionUploadScreen> screen;
    kv::test::QueuedPicker* picker = nullptr;  // the screen's
};

TEST_F(CollectionPosters, TypingAnywhereDecodesNothingAndEveryCellKeepsItsPicture) {
    const int before = decodes();
    openScreen();
    addEntries();
    screen->goToStep(int(Step::movies));
    ASSERT_TRUE(spinUntil([&] { return cellsShown(); }));
    EXPECT_EQ(decodes(), before + kEntries);
    for (int i = 0; i < kEntries; ++i)
        EXPECT_EQ(movies().posterCell(i)->pixmap().deviceIndependentSize().toSize(),
                  movies().posterCell(i)->size());
    kv::test::spin(std::chrono::milliseconds(400));  // the page's slide
    expectPicturesOnScreen();
    const QList<qint64> keys = cellKeys();

    // A title and a price on the Movies page, then the collection's title and its DJ on
    // theirs: every keystroke shows all the pages' values again.
    typeInto(movies().titleField(0), QStringLiteral("Night Run"));
    typeInto(movies().priceField(1), QStringLiteral("250"));
    EXPECT_EQ(screen->values().entries[0].title, "Night Run");
    screen->goToStep(int(Step::details));
    typeInto(screen->detailsForm()->titleField(), QStringLiteral("Harbour Lights"));
    screen->goToStep(int(Step::djAndGenre));
    typeInto(screen->djForm()->djField(), QStringLiteral("Dj Vornik"));
    kv::test::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(decodes(), before + kEntries);
    EXPECT_EQ(cellKeys(), keys);

    // Another entry makes every card again: the kept pictures show at once.
    screen->addMovieEntry();
    ASSERT_TRUE(cellsShown());
    EXPECT_EQ(movies().posterCell(kEntries)->text(), "Add Poster");
    EXPECT_EQ(decodes(), before + kEntries);
    screen->goToStep(int(Step::movies));
    kv::test::spin(std::chrono::milliseconds(400));
    expectPicturesOnScreen();
}

TEST_F(CollectionPosters, AScreenClosedWhileItsPostersDecodeIsNotCalledBack) {
    openScreen();
    // Set without a turn of the event loop: the last poster's decode, at least, is still out
    // (a card made again takes an earlier decode in at once when it has ended).
    for (int i = 0; i < kEntries; ++i) {
        screen->addMovieEntry();
        MovieUploadData entry = screen->values().entries[i];
        entry.posterPath = posters[i];
        screen->updateMovieEntry(i, entry);
    }
    ASSERT_TRUE(movies().posterCell(kEntries - 1)->pixmap().isNull());
    const QString last = posters.last();
    screen.reset();
    // The decodes end after the screen has gone; under the sanitizer a late call would show.
    ASSERT_TRUE(spinUntil(
        [&] { return !PosterThumbnails::shared().find(last, QSize(100, 140)).isNull(); }));
    // A screen opened again finds the pictures kept.
    const int before = decodes();
    openScreen();
    addEntries();
    EXPECT_TRUE(cellsShown());
    EXPECT_EQ(decodes(), before);
}

}  // namespace
