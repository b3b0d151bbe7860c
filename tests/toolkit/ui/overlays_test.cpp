/*
 * Drives dialogs and bottom sheets shown over a navigator and checks the value they give back, how
 * they are dismissed, their geometry and where the focus goes. The usual path is a new
 * NavigatorWindow, a call to showDialog or showModalBottomSheet whose task is kept, then synthetic
 * input or a pop, and last a wait on the task through finish. An overlay closed without a value
 * gives an empty QVariant. The expected sizes rest on the 800x600 window, and the route lists on
 * its start at "/home".
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/ui/navigation/page_route.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/overlays/overlay_stack.h"
#include "toolkit/ui/theme/theme_manager.h"

using namespace std::chrono_literals;
using kv::Navigator;
using kv::OverlayRoute;
using kv::Route;
using kv::test::NavigatorWindow;
using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;

namespace {

// Dialog content with an input and a button that pops with "ok".
std::unique_ptr<QWidget> okDialog(const kv::RouteSettings&) {
    auto dialog = std::make_unique<kv::AlertDialog>();
    dialog->setTitle(QStringLiteral("Reset Password"));
    dialog->setMessage(QStringLiteral("Enter the email associated with your account."));
    // Parented to the dialog from the start, so the raw pointer needs no owner of its own.
    auto* input = new QLineEdit(dialog.get());
    input->setObjectName("dialogInput");
    dialog->setBody(input);
    // The handler keeps the raw pointer because the unique_ptr is moved out on return while the
    // widget stays where it is. The navigator is looked up at the click, when the dialog sits in a
    // route; here it still has no parent.
    QWidget* self = dialog.get();
    dialog
        ->addAction(QStringLiteral("OK"), kv::ButtonVariant::filled,
                    [self] { Navigator::of(self)->pop(QStringLiteral("ok")); })
        ->setObjectName("ok");
    return dialog;
}

// The minimum height is what the sheet tests steer by: 150 fits under the sheet's cap in a 600
// high window, 590 does not.
std::unique_ptr<QWidget> tallContent(int height) {
    auto content = std::make_unique<QWidget>();
    content->setMinimumHeight(height);
    auto* layout = new QVBoxLayout(content.get());
    layout->addWidget(new QLabel(QStringLiteral("Sort by")));
    return content;
}

// Null when the current route is no overlay, for instance once the dialog is closed and a page is
// on top again.
OverlayRoute* topOverlay(NavigatorWindow& w) {
    return qobject_cast<OverlayRoute*>(w.navigator->currentRoute());
}

// Takes the task by value, so a caller moves its task in and can read the result only once. The
// five seconds bound the wait for an overlay that fails to close.
QVariant finish(QCoro::Task<QVariant> task) {
    return runTask(std::move(task), 5s);
}

// The key goes to the focused widget, as from a keyboard, and so reaches the overlay from the
// inside. With no focus anywhere, the window itself gets it.
void pressEscape(QWidget* window) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window, Qt::Key_Escape);
}

}  // namespace

class Overlays : public ::testing::Test {
protected:
    // Light theme without a transition, so that colours read from a grabbed image are final and
    // not halfway through a fade.
    void SetUp() override { kv::test::useTheme(false); }
};

TEST_F(Overlays, ADialogGivesTheValueItWasPoppedWith) {
    NavigatorWindow w;
    // The dialog is already the current route when the call returns, so it can be looked up
    // without spinning. The task stays pending until the route goes.
    auto task = kv::showDialog(w.top(), okDialog);
    OverlayRoute* dialog = topOverlay(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The page below stays visible under the barrier.
    EXPECT_TRUE(w.navigator->routes().first()->isVisible());
    auto* ok = dialog->findChild<QPushButton*>("ok");
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(finish(std::move(task)), QVariant(QStringLiteral("ok")));
    EXPECT_EQ(w.names(), QStringList({"/home"}));
    // The last overlay gone, the stack goes too.
    ASSERT_TRUE(spinUntil([&] { return kv::OverlayStack::find(w.window.get()) == nullptr; }));
}

TEST_F(Overlays, ADialogIsDismissedByTheBarrierAndEscapeOnlyWhenDismissible) {
    for (bool dismissible : {true, false}) {
        SCOPED_TRACE(dismissible);
        NavigatorWindow w;
        kv::DialogOptions options;
        options.barrierDismissible = dismissible;
        auto task = kv::showDialog(w.top(), okDialog, options);
        OverlayRoute* dialog = topOverlay(w);
        // A point near the corner of the route, outside the dialog's own surface, so the click
        // meets the barrier.
        kv::test::clickAt(dialog, QPoint(5, 5));
        spin(20ms);
        // In the dismissible round a second close here would take "/home" off as well, which the
        // check of the names would show.
        pressEscape(w.window.get());
        spin(20ms);
        if (dismissible) {
            // The barrier click already closed it; the Escape then had nothing to close.
            EXPECT_EQ(w.names(), QStringList({"/home"}));
            EXPECT_EQ(finish(std::move(task)), QVariant());
        } else {
            // Neither the click nor the Escape may have replaced the route. It is then popped by
            // code with 7, which shows that its task was still waiting for a result.
            EXPECT_EQ(w.navigator->currentRoute(), dialog);
            // A click inside the dialog is no barrier click either way.
            w.navigator->pop(7);
            EXPECT_EQ(finish(std::move(task)), QVariant(7));
        }
    }
}

TEST_F(Overlays, EscapeClosesOnlyTheTopOverlayAndFocusStaysInside) {
    NavigatorWindow w;
    QWidget* home = w.top();
    auto first = kv::showDialog(home, okDialog);
    auto second = kv::showDialog(home, okDialog);
    OverlayRoute* top = topOverlay(w);
    // While nothing has the focus, focusWidget() is null and isAncestorOf gives false, so the wait
    // simply goes on until the dialog has taken it.
    ASSERT_TRUE(spinUntil([&] { return top->isAncestorOf(QApplication::focusWidget()); }));
    // Focus moved out by code comes back into the top dialog.
    w.navigator->routes().first()->content()->findChild<QLineEdit*>()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return top->isAncestorOf(QApplication::focusWidget()); }));
    pressEscape(w.window.get());
    EXPECT_EQ(finish(std::move(second)), QVariant());
    // Left are "/home" and the first dialog: one Escape closed one overlay.
    EXPECT_EQ(w.navigator->routes().size(), 2);
    pressEscape(w.window.get());
    EXPECT_EQ(finish(std::move(first)), QVariant());
    EXPECT_EQ(w.names(), QStringList({"/home"}));
}

TEST_F(Overlays, RemovingEverythingTakesOpenDialogsWithIt) {
    NavigatorWindow w;
    auto a = w.navigator->pushNamed("/a");
    auto b = w.navigator->pushNamed("/b");
    auto dialog = kv::showDialog(w.top(), okDialog);
    // The predicate matches no route, so nothing below the new page is kept: "/home", "/a", "/b"
    // and the dialog all go, which leaves the one route counted below.
    auto gate = w.navigator->pushAndRemoveUntil(
        std::make_unique<kv::PageRoute>(kv::test::testScreen("gate")), Navigator::noRoute());
    // The dialog was removed and not popped, yet its task must still complete, or whoever awaits
    // it would hang.
    EXPECT_EQ(finish(std::move(dialog)), QVariant());
    EXPECT_EQ(w.navigator->routes().size(), 1);
    EXPECT_EQ(w.top()->name, QStringLiteral("gate"));
    ASSERT_TRUE(spinUntil([&] { return kv::OverlayStack::find(w.window.get()) == nullptr; }));
}

TEST_F(Overlays, ADialogWhoseInputHoldsTheFocusGoesSafelyWithItsStack) {
    // Removed under a new page, and the shown stack deleted with the focus still inside.
    for (bool deleteStack : {false, true}) {
        SCOPED_TRACE(deleteStack ? "stack deleted" : "routes removed");
        NavigatorWindow w;
        // hasFocus() is true only in the active window, so activation has to come before the focus
        // checks.
        w.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
        auto dialog = kv::showDialog(w.top(), okDialog);
        auto* input = topOverlay(w)->findChild<QLineEdit*>("dialogInput");
        ASSERT_NE(input, nullptr);
        input->setFocus();
        ASSERT_TRUE(spinUntil([&] { return input->hasFocus(); }));
        if (deleteStack) {
            // The stack goes without its routes being popped first. This round only has to get
            // through the deletion and the events that follow, so the dialog's task is not
            // awaited.
            delete kv::OverlayStack::find(w.window.get());
            spin(20ms);
            continue;
        }
        auto gate = w.navigator->pushAndRemoveUntil(
            std::make_unique<kv::PageRoute>(kv::test::testScreen("gate")), Navigator::noRoute());
        EXPECT_EQ(finish(std::move(dialog)), QVariant());
        ASSERT_TRUE(spinUntil([&] { return kv::OverlayStack::find(w.window.get()) == nullptr; }));
        EXPECT_EQ(w.top()->name, QStringLiteral("gate"));
    }
}

TEST_F(Overlays, APagePushedOverADialogCoversItUntilPopped) {
    NavigatorWindow w;
    auto dialog = kv::showDialog(w.top(), okDialog);
    OverlayRoute* route = topOverlay(w);
    // The order is now "/home", dialog, "/a". Unlike a dialog, a page hides the overlay under it.
    auto page = w.navigator->pushNamed("/a");
    EXPECT_FALSE(route->isVisible());
    EXPECT_TRUE(w.top()->isVisible());
    w.navigator->pop();
    EXPECT_TRUE(route->isVisible());
    // The first pop took the page; this one takes the dialog, without a value.
    w.navigator->pop();
    EXPECT_EQ(finish(std::move(dialog)), QVariant());
}

TEST_F(Overlays, ASheetGivesItsValueAndHasRoundedTopCorners) {
    NavigatorWindow w;
    kv::BottomSheetOptions options;
    options.heightFactor = 0.7;
    auto task = kv::showModalBottomSheet(
        w.top(), [](const kv::RouteSettings&) { return tallContent(100); }, options);
    auto* sheet = qobject_cast<kv::BottomSheetRoute*>(w.navigator->currentRoute());
    ASSERT_NE(sheet, nullptr);
    QWidget* surface = sheet->surface();
    // 0.7 of the window's 600 is 420, although the content asks for only 100: a given factor sets
    // the height by itself.
    EXPECT_EQ(surface->height(), 420);
    EXPECT_EQ(surface->geometry().bottom(), sheet->rect().bottom());
    const QImage image = w.window->grab().toImage();
    // Both samples lie on the same row, one pixel below the sheet's top edge. Equal colours mean
    // that the rounding leaves the corner uncovered, while 40 pixels further in the surface colour
    // must show. Widget positions serve as image positions here, which needs a pixel ratio of 1.
    const QColor barrier = image.pixelColor(2, surface->y() + 1);
    const QColor corner = image.pixelColor(surface->x() + 1, surface->y() + 1);
    const QColor inside = image.pixelColor(surface->x() + 40, surface->y() + 40);
    EXPECT_EQ(corner, barrier);
    EXPECT_EQ(inside, kv::currentTheme().color(kv::ColorRole::surface));
    w.navigator->pop(QStringLiteral("latest"));
    EXPECT_EQ(finish(std::move(task)), QVariant(QStringLiteral("latest")));
}

TEST_F(Overlays, ASheetTakesItsContentsHeightUpToNineSixteenths) {
    NavigatorWindow w;
    QWidget* home = w.top();
    auto small =
        kv::showModalBottomSheet(home, [](const kv::RouteSettings&) { return tallContent(150); });
    EXPECT_EQ(qobject_cast<OverlayRoute*>(w.navigator->currentRoute())->surface()->height(), 150);
    auto large =
        kv::showModalBottomSheet(home, [](const kv::RouteSettings&) { return tallContent(590); });
    // 600 * 9 / 16 is 337 in whole numbers, and 590 is cut down to it. The 150 of the first sheet
    // lies below the cap and is kept.
    EXPECT_EQ(qobject_cast<OverlayRoute*>(w.navigator->currentRoute())->surface()->height(),
              600 * 9 / 16);
    // Closes both sheets at once and leaves only the first page.
    w.navigator->popUntil(Navigator::isFirstRoute());
}

// Eight rows of 52 and a caption: more than nine sixteenths of a 600 high window.
std::unique_ptr<QWidget> rowsContent(const kv::RouteSettings&) {
    auto content = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(content.get());
    // Without margins and spacing the rows follow each other at exactly 52, which the position
    // checks rely on.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* caption = new QLabel(QStringLiteral("Sort by"));
    caption->setObjectName("caption");
    caption->setFixedHeight(40);
    layout->addWidget(caption);
    for (int i = 0; i < 8; ++i) {
        auto* row = new QPushButton(QStringLiteral("Row %1").arg(i));
        row->setObjectName(QStringLiteral("row%1").arg(i));
        row->setMinimumHeight(52);
        // Each row pops with its own index, so the sheet's result tells which row was clicked. The
        // row is also the connection's context, which ends the connection with it.
        QObject::connect(row, &QPushButton::clicked, row, [row, i] { Navigator::of(row)->pop(i); });
        layout->addWidget(row);
    }
    return content;
}

TEST_F(Overlays, ASheetCappedBelowItsContentScrollsItWithRowsWholeAndClickable) {
    NavigatorWindow w;
    auto task = kv::showModalBottomSheet(w.top(), rowsContent);
    auto* sheet = qobject_cast<kv::BottomSheetRoute*>(w.navigator->currentRoute());
    ASSERT_NE(sheet, nullptr);
    // Gives the layout a moment to settle before heights and positions are read.
    spin(20ms);
    QWidget* surface = sheet->surface();
    EXPECT_EQ(surface->height(), 600 * 9 / 16);
    QList<QPushButton*> rows;
    for (int i = 0; i < 8; ++i)
        rows.append(sheet->findChild<QPushButton*>(QStringLiteral("row%1").arg(i)));
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(rows[i], nullptr);
        // Content of 40 + 8 * 52 = 456 has to go into 337. The rows must keep their 52 and not be
        // squeezed to fit.
        EXPECT_EQ(rows[i]->height(), 52) << i;
        if (i > 0) {
            EXPECT_EQ(rows[i]->mapTo(surface, QPoint()).y(),
                      rows[i - 1]->mapTo(surface, QPoint()).y() + 52)
                << i;
        }
    }
    // The last rows lie below the sheet until the wheel, turned over a row, brings them up.
    const auto shownInSheet = [&](QWidget* row) {
        // The whole row has to lie inside the surface; a partly cut row counts as not shown.
        return surface->rect().contains(QRect(row->mapTo(surface, QPoint()), row->size()));
    };
    // In the content the last row spans 404 to 456, past the 337 that the sheet can show.
    EXPECT_FALSE(shownInSheet(rows[7]));
    // An angle of -120 is one notch downwards. The limit of ten turns makes a sheet that does not
    // scroll fail instead of looping forever.
    for (int turn = 0; turn < 10 && !shownInSheet(rows[7]); ++turn)
        EXPECT_TRUE(kv::test::turnWheel(rows[3], QPoint(10, 10), QPoint(0, -120))) << turn;
    ASSERT_TRUE(shownInSheet(rows[7]));
    // Row 0 spans 40 to 92 in the content, and showing the end scrolls at least 456 - 337 = 119
    // away, so it has left through the top.
    EXPECT_FALSE(shownInSheet(rows[0]));
    // At the end nothing in the sheet takes the turn.
    EXPECT_FALSE(kv::test::turnWheel(rows[7], QPoint(10, 10), QPoint(0, -120)));
    EXPECT_TRUE(shownInSheet(rows[7]));

    // The click lands on the row's centre, and the row pops with its index 7.
    QTest::mouseClick(rows[7], Qt::LeftButton);
    EXPECT_EQ(finish(std::move(task)), QVariant(7));
}

// A press that no widget of the content takes still drags the sheet, scroller or not.
TEST_F(Overlays, ADragFromInsideTheContentDismissesAScrollingSheet) {
    NavigatorWindow w;
    auto task = kv::showModalBottomSheet(w.top(), rowsContent);
    auto* sheet = qobject_cast<kv::BottomSheetRoute*>(w.navigator->currentRoute());
    ASSERT_NE(sheet, nullptr);
    auto* caption = sheet->findChild<QLabel*>("caption");
    ASSERT_NE(caption, nullptr);
    // A plain label leaves mouse presses to its parents, so this drag of 240 pixels downwards
    // reaches the sheet from inside the scrolled content.
    kv::test::dragWith(caption, QPoint(20, 20), QPoint(20, 260));
    EXPECT_EQ(finish(std::move(task)), QVariant());
    EXPECT_EQ(w.names(), QStringList({"/home"}));
}

TEST_F(Overlays, ASheetIsDismissedByTheScrimEscapeOrAFarDragDown) {
    enum class Way { scrim, escape, farDrag, shortDrag };
    for (Way way : {Way::scrim, Way::escape, Way::farDrag, Way::shortDrag}) {
        SCOPED_TRACE(int(way));
        NavigatorWindow w;
        auto task = kv::showModalBottomSheet(
            w.top(), [](const kv::RouteSettings&) { return tallContent(300); });
        auto* sheet = qobject_cast<kv::BottomSheetRoute*>(w.navigator->currentRoute());
        QWidget* surface = sheet->surface();
        // Near the top of the surface, above the centred middle, so that the far drag still starts
        // on the sheet.
        const QPoint inside(surface->width() / 2, 20);
        switch (way) {
            case Way::scrim:
                // The 300 high sheet covers the lower half of the window, so a point at y = 10 is
                // on the scrim.
                kv::test::clickAt(sheet, QPoint(10, 10));
                break;
            case Way::escape:
                pressEscape(w.window.get());
                break;
            case Way::farDrag:
                kv::test::dragWith(surface, inside, inside + QPoint(0, 200));
                break;
            case Way::shortDrag:
                // 40 pixels in four moves, 40 ms apart, is about a quarter of a pixel per
                // millisecond: too short and too slow to dismiss.
                kv::test::dragWith(surface, inside, inside + QPoint(0, 40), 4, 40ms);
                break;
        }
        spin(20ms);
        if (way == Way::shortDrag) {
            // The sheet must have returned to its resting place, with no offset left over from the
            // drag.
            EXPECT_EQ(w.navigator->currentRoute(), sheet);
            EXPECT_EQ(sheet->dragOffset(), 0);
            EXPECT_EQ(surface->geometry().bottom(), sheet->rect().bottom());
            // Only the short drag leaves the sheet open, so it is popped here and the two checks
            // below hold for all four ways.
            w.navigator->pop();
        }
        EXPECT_EQ(finish(std::move(task)), QVariant());
        EXPECT_EQ(w.names(), QStringList({"/home"}));
    }
}

TEST_F(Overlays, ANonDismissibleSheetIgnoresTheScrim) {
    NavigatorWindow w;
    kv::BottomSheetOptions options;
    options.isDismissible = false;
    auto task = kv::showModalBottomSheet(
        w.top(), [](const kv::RouteSettings&) { return tallContent(200); }, options);
    Route* sheet = w.navigator->currentRoute();
    kv::test::clickAt(sheet, QPoint(10, 10));
    // Escape is held off by the same option as the scrim.
    pressEscape(w.window.get());
    spin(20ms);
    EXPECT_EQ(w.navigator->currentRoute(), sheet);
    w.navigator->pop();
    EXPECT_EQ(finish(std::move(task)), QVariant());
}

TEST_F(Overlays, WithoutANavigatorShowDialogLogsAndCompletesEmpty) {
    QWidget orphan;
    // There is no navigator above the widget, so no route can be shown. The task must still
    // complete, or finish would wait in vain.
    EXPECT_EQ(finish(kv::showDialog(&orphan, okDialog)), QVariant());
}
