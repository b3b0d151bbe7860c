// The desktop picker with Qt's own file dialog, driven as a user does: the path typed into
// its file name field and Return, or Escape.

#include "app/widgets/uploads/media_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/run_task.h"

using kv::test::runTask;
using kv::test::spinUntil;
using namespace std::chrono_literals;

namespace {

// Polls the top-level widgets for up to 10 seconds and returns the visible file dialog, or null if
// none appeared, so callers must check the result. If several are visible, the last one in the
// list wins.
QFileDialog* openDialog() {
    QFileDialog* found = nullptr;
    spinUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible())
                    found = dialog;
            return found != nullptr;
        },
        10s);
    // The window manager gives a new dialog the keyboard.
    if (found) {
        found->activateWindow();
        // The result of this wait is not used: a dialog that has not become active within 5
        // seconds is still returned.
        spinUntil([&] { return QApplication::activeWindow() == found; }, 5s);
    }
    return found;
}

// Types `path` into the open dialog's file name field and presses Return.
void choose(const QString& path) {
    // The ASSERT lines here leave only this helper. The calling test goes on to its runTask, which
    // has its own time limit.
    QFileDialog* dialog = openDialog();
    ASSERT_TRUE(dialog) << "no file dialog opened";
    // This is the object name of the line edit inside Qt's own dialog widget; a native platform
    // dialog has no such child to find.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setFocus();
    QTest::keyClicks(name, path);
    QTest::keyClick(name, Qt::Key_Return);
}

QString writeImage(const QTemporaryDir& dir, const QString& name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    // The format is named explicitly, so the content is JPEG whatever the file name's ending.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(image.save(path, "JPEG"));
    return path;
}

class Picker : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(dir.isValid());
    }
    QWidget window;
    QTemporaryDir dir;
    DesktopMediaPicker picker;
};

TEST_F(Picker, TheDialogGivesTheTypedFileAndNothingWhenCancelled) {
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    // This leaves an empty file on disk, closed again when the temporary QFile goes. The picker
    // hands its path back all the same, so a video's content plays no part in the result.
    QFile(video).open(QIODevice::WriteOnly);
    // The task is kept, not awaited, because the dialog must be operated while it is pending.
    // Awaiting it here would wait for a choice that nobody makes.
    auto picked = picker.pickVideo(&window, 60s);
    choose(video);
    EXPECT_EQ(runTask(std::move(picked), 10s), std::optional<QString>(video));

    auto cancelled = picker.pickVideo(&window, 60s);
    QFileDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(cancelled), 10s), std::nullopt);
}

TEST_F(Picker, ImagesAreScaledOnlyToALimitThatIsGiven) {
    const QString big = writeImage(dir, QStringLiteral("big.jpg"), QSize(1200, 1800));
    struct Case {
        const char* name;
        QSize limit;
        bool samePath;
        QSize size;
    };
    // A null QSize means no limit. For 400x400 the height decides: 400 / 1800 is about 0.222, and
    // 1200 times that is 266.67, cut to 266, so the result is 266x400 with its proportions kept.
    for (const Case c : {Case{"no limit", QSize(), true, QSize(1200, 1800)},
                         Case{"within the limit", QSize(2000, 2000), true, QSize(1200, 1800)},
                         Case{"over the limit", QSize(400, 400), false, QSize(266, 400)}}) {
        SCOPED_TRACE(c.name);
        auto picked = picker.pickImage(&window, c.limit, 85);
        choose(big);
        const std::optional<QString> path = runTask(std::move(picked), 10s);
        ASSERT_TRUE(path);
        // A picture that needs no scaling comes back under its own path; a scaled one comes back
        // under another path.
        EXPECT_EQ(*path == big, c.samePath) << path->toStdString();
        EXPECT_EQ(QImageReader(*path).size(), c.size);
    }
}

TEST_F(Picker, AFileThatIsNoImageIsRefused) {
    // The name ends like a picture's but the bytes are plain text, so the refusal has to come from
    // the content.
    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing flushes the buffered text to disk before the picker can read the file.
    file.close();
    auto picked = picker.pickImage(&window, QSize(400, 400), 85);
    choose(text);
    // The refusal is an exception that leaves through the task, unlike a cancelled dialog, which
    // gives an empty optional.
    EXPECT_THROW(runTask(std::move(picked), 10s), std::runtime_error);
}

}  // namespace
