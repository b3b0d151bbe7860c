// The share sheet on the UI kit under the offscreen platform.

#include "app/utils/share_helper.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>

#include "app/models/posters/base_poster_model.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/messenger/snack_bar.h"

using kv::test::spinUntil;

namespace {

// The id holds a space and a slash, so a link that leaves either unescaped cannot match the
// id%207%2Fx expected below.
BasePosterModel title(PosterCategory category) {
    BasePosterModel t;
    t.id = QStringLiteral("id 7/x");
    t.title = QStringLiteral("Night Train");
    t.category = category;
    return t;
}

class ShareSheetTest : public ::testing::Test {
protected:
    // The window owns the messenger as its QObject parent, so the raw pointer is never deleted
    // here. The clipboard is shared by the whole process; setting it to "before" lets a test prove
    // that nothing was copied.
    void SetUp() override {
        kv::test::useTheme(false);
        messenger = new kv::Messenger(window.window.get());
        messenger->setAnimationDuration(std::chrono::milliseconds(0));
        QGuiApplication::clipboard()->setText("before");
    }
    // Finds a tile by object name, pumping events until it exists and is visible. The result of
    // the wait is dropped, so after a time-out the caller gets whatever the last lookup found,
    // which may be null.
    QWidget* tile(const QString& label) {
        QWidget* found = nullptr;
        spinUntil([&] {
            return (found = window.window->findChild<QWidget*>(label)) != nullptr &&
                   found->isVisible();
        });
        return found;
    }
    void tap(QWidget* target) { kv::test::clickAt(target, QPoint(target->width() / 2, 10)); }

    kv::test::NavigatorWindow window;
    kv::Messenger* messenger = nullptr;
};

TEST(ShareHeading, NamesTheCategory) {
    const std::pair<PosterCategory, const char*> cases[] = {
        {PosterCategory::movies, "Share Movies"},
        {PosterCategory::series, "Share Series"},
        {PosterCategory::collections, "Share Collections"}};
    for (const auto& [category, heading] : cases)
        EXPECT_EQ(ShareHelper::heading(title(category)), heading);
    // The slash inside the id must become %2F, or it would read as one more path segment.
    EXPECT_EQ(ShareHelper::shareLink(title(PosterCategory::series)),
              "korvane://title/series/id%207%2Fx");
}

TEST_F(ShareSheetTest, CopyLinkClosesTheSheetThenCopiesAndShowsTheSnackBar) {
    // Both start at values that fail the checks below, so those also fail if the signal is never
    // emitted.
    bool sheetOpenAtSnackBar = true;
    QString clipboardAtSnackBar;
    // The state is captured at the moment of the signal, because the end state alone cannot show
    // that closing and copying came first. More than one route means the sheet is still open above
    // the home page.
    QObject::connect(messenger, &kv::Messenger::snackBarShown, [&](int) {
        sheetOpenAtSnackBar = window.navigator->routes().size() > 1;
        clipboardAtSnackBar = QGuiApplication::clipboard()->text();
    });
    auto task = ShareHelper::showShareSheet(window.top(), title(PosterCategory::movies));
    ASSERT_TRUE(tile("Copy Link"));
    EXPECT_EQ(window.window->findChild<QLabel*>("heading")->text(), "Share Movies");
    EXPECT_EQ(window.window->findChild<QLabel*>("title")->text(), "Night Train");
    tap(tile("Copy Link"));
    // The task was started before the tap and finishes only once the sheet has been answered, so
    // it is awaited here and not earlier.
    kv::test::runTask(std::move(task));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "korvane://title/movies/id%207%2Fx");
    ASSERT_TRUE(spinUntil([&] { return messenger->currentSnackBar() != nullptr; }));
    EXPECT_EQ(messenger->currentSnackBar()->message(), "Link copied to clipboard");
    EXPECT_FALSE(sheetOpenAtSnackBar);
    EXPECT_EQ(clipboardAtSnackBar, "korvane://title/movies/id%207%2Fx");
    // The messenger lives on the window, not in the closed sheet.
    EXPECT_EQ(messenger->parent(), window.window.get());
}

TEST_F(ShareSheetTest, OtherTilesOnlyClose) {
    for (const char* label : {"WhatsApp", "Facebook", "Telegram", "More"}) {
        SCOPED_TRACE(label);
        auto task = ShareHelper::showShareSheet(window.top(), title(PosterCategory::collections));
        tap(tile(label));
        kv::test::runTask(std::move(task));
        // Waiting for the home route alone keeps the next round from finding a tile of the sheet
        // that is still closing.
        EXPECT_TRUE(spinUntil([&] { return window.names() == QStringList({"/home"}); }));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
        EXPECT_EQ(messenger->currentSnackBar(), nullptr);
    }
}

}  // namespace
