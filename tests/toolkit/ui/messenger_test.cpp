/*
 * Drives one messenger over a real window and navigator, and checks which snack bar is up, which
 * ones wait and where the bar lies. A plain bar leaves when its time is up, while a bar with an
 * action stays until something closes it, so the helper a test picks decides whether the queue
 * moves on by itself. A bar may be shown with a widget as its context, which ties it to that
 * widget's page as pages are pushed, popped and replaced. The shown and closed signals carry the
 * id that the show call returned, which lets a test tell bars apart after they have gone.
 */
#include "toolkit/ui/messenger/messenger.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/async/async.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/messenger/toast.h"
#include "toolkit/ui/navigation/page_route.h"
#include "toolkit/ui/overlays/bottom_sheet_route.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/overlays/overlay_route.h"
#include "toolkit/ui/overlays/overlay_stack.h"

using namespace std::chrono_literals;
using kv::Messenger;
using kv::Navigator;
using kv::SnackBar;
using kv::SnackBarClosedReason;
using kv::test::NavigatorWindow;
using kv::test::spin;
using kv::test::spinUntil;

namespace {

// The default of 4 s outlasts the fixed waits in these tests, so a bar left at it does not time
// out between two checks. Tests that want the timeout pass 60 or 80 ms.
SnackBar bar(const QString& message, std::chrono::milliseconds duration = 4s) {
    SnackBar b;
    b.message = message;
    b.duration = duration;
    return b;
}

// The 50 ms are shorter than the waits that follow, so a bar still up after them is held by its
// action and not by its time. With no `onPressed` the action is still set, and the bar stays just
// the same.
SnackBar actionBar(const QString& message, std::function<void()> onPressed = {}) {
    SnackBar b = bar(message, 50ms);
    b.action = kv::SnackBarAction{QStringLiteral("Dismiss"), std::move(onPressed)};
    return b;
}

// Gives a null string when no bar is up, so a comparison with an expected text fails instead of
// reading through a null pointer. A null QString equals an empty one, so tests that mean "no bar"
// check the pointer itself.
QString currentMessage(const Messenger& m) {
    return m.currentSnackBar() ? m.currentSnackBar()->message() : QString();
}

// Content with a stretch above a row that holds one button, "Apply", at its bottom.
std::unique_ptr<QWidget> contentWithBottomButton(bool markRow) {
    auto content = std::make_unique<QWidget>();
    // At least 220 high against a button of 48: the stretch takes the spare height and pushes the
    // row to the bottom edge, where a bar would otherwise lie.
    content->setMinimumHeight(220);
    auto* column = new QVBoxLayout(content.get());
    column->addStretch(1);
    auto* row = new QWidget(content.get());
    auto* rowLayout = new QHBoxLayout(row);
    auto* apply = new QPushButton(QStringLiteral("Apply"), row);
    apply->setObjectName(QStringLiteral("apply"));
    apply->setMinimumHeight(48);
    rowLayout->addWidget(apply);
    column->addWidget(row);
    // The mark goes on the row and not on the button, so the row's layout margins are kept clear
    // too.
    if (markRow) kv::keepClearOfSnackBars(row);
    return content;
}

// A left click at the centre of `target` as the window delivers it: to whatever lies on top
// of that point.
void clickThroughWindow(QWidget* target) {
    // Sending the click to the button itself would reach it even under a bar. Sent to the native
    // window, it goes through Qt's own lookup of the widget at that point, so a covered button
    // misses it. The window must have been shown, or there is no handle to send to.
    QWidget* window = target->window();
    const QPoint point = target->mapTo(window, target->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
}

// The bar is a direct child of the window, so its geometry() and this rectangle share one
// coordinate system and can be compared.
QRect inWindow(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

}  // namespace

// Each test gets a new window and a new messenger built on it. The messenger is held by plain
// pointer and the fixture never deletes it.
class MessengerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kv::test::useTheme(false);
        messenger = new Messenger(w.window.get());
        // With no slide, one bar gives way to the next within the call, and tests can check the
        // new one without spinning. A test about the slide itself sets its own duration.
        messenger->setAnimationDuration(0ms);
    }
    NavigatorWindow w;
    Messenger* messenger = nullptr;
};

// After the two calls "first" is up and one bar waits; when its 80 ms are over "second" takes its
// place and the queue is empty; then nothing is up. The closed signals must come in the same
// order, by id.
TEST_F(MessengerTest, ShowsOneBarAtATimeInTheOrderAsked) {
    QSignalSpy closed(messenger, &Messenger::snackBarClosed);
    const int first = messenger->showSnackBar(bar("first", 80ms));
    const int second = messenger->showSnackBar(bar("second", 80ms));
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("first"));
    EXPECT_EQ(messenger->queuedCount(), 1);
    ASSERT_TRUE(spinUntil([&] { return currentMessage(*messenger) == "second"; }));
    EXPECT_EQ(messenger->queuedCount(), 0);
    ASSERT_TRUE(spinUntil([&] { return messenger->currentSnackBar() == nullptr; }));
    ASSERT_EQ(closed.count(), 2);
    EXPECT_EQ(closed.at(0).at(0).toInt(), first);
    EXPECT_EQ(closed.at(1).at(0).toInt(), second);
    EXPECT_EQ(closed.at(0).at(1).value<SnackBarClosedReason>(), SnackBarClosedReason::timeout);
}

TEST_F(MessengerTest, ABarWithAnActionStaysUntilDismissed) {
    int pressed = 0;
    messenger->showSnackBar(actionBar("View", [&] { ++pressed; }));
    // This bar has to wait behind the action bar, however long that one outlives its 50 ms.
    messenger->showSnackBar(bar("next", 4s));
    spin(300ms);  // six times its duration
    ASSERT_EQ(currentMessage(*messenger), QStringLiteral("View"));
    QPushButton* action = messenger->currentSnackBar()->actionButton();
    ASSERT_NE(action, nullptr);
    // The click does two things: it runs the callback and closes the bar. As slides take no time
    // here, "next" is already up when the click returns.
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("next"));
}

TEST_F(MessengerTest, ClearingDropsTheQueueAndHidesTheCurrentBar) {
    QSignalSpy shown(messenger, &Messenger::snackBarShown);
    QSignalSpy closed(messenger, &Messenger::snackBarClosed);
    messenger->showSnackBar(actionBar("old error"));
    messenger->showSnackBar(bar("queued 1"));
    messenger->showSnackBar(bar("queued 2"));
    // Dropped bars leave no trace in the signals: only "old error" counts as closed, and the two
    // shown are "old error" and "new error".
    messenger->clearSnackBars();
    const int fresh = messenger->showSnackBar(actionBar("new error"));
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("new error"));
    EXPECT_EQ(messenger->queuedCount(), 0);
    EXPECT_EQ(closed.count(), 1);
    ASSERT_EQ(shown.count(), 2);
    EXPECT_EQ(shown.at(1).at(0).toInt(), fresh);
}

// With a slide of 60 ms the two calls differ. After hiding, "one" is still the current bar until
// it has slid out, hence the wait for "two". After removing, "three" is current on the very next
// line, with no events run in between.
TEST_F(MessengerTest, HideWaitsForTheSlideAndRemoveDoesNot) {
    messenger->setAnimationDuration(60ms);
    messenger->showSnackBar(bar("one"));
    messenger->showSnackBar(bar("two"));
    messenger->showSnackBar(bar("three"));
    messenger->hideCurrentSnackBar();
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("one"));
    ASSERT_TRUE(spinUntil([&] { return currentMessage(*messenger) == "two"; }));
    messenger->removeCurrentSnackBar();
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("three"));
}

TEST_F(MessengerTest, BarsShowAboveDialogsWithoutTakingTheirFocus) {
    auto dialog = kv::showDialog(w.top(), [](const kv::RouteSettings&) {
        auto content = std::make_unique<QLineEdit>();
        content->setObjectName("field");
        return content;
    });
    // The field must have the focus before the bar appears, or the later check that it kept the
    // focus would prove nothing.
    ASSERT_TRUE(spinUntil([] {
        return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "field";
    }));
    // Found from inside the dialog, through its navigator.
    Messenger* found = Messenger::of(w.navigator->currentRoute()->content());
    ASSERT_EQ(found, messenger);
    found->showSnackBar(actionBar("Error: offline"));
    QWidget* snack = messenger->currentSnackBar();
    QWidget* stack = kv::OverlayStack::find(w.window.get());
    ASSERT_NE(stack, nullptr);
    // Qt keeps the children of a widget in stacking order, the last one on top. A higher index
    // than the overlay stack's therefore means the bar is drawn above the dialog.
    const auto children = w.window->children();
    EXPECT_GT(children.indexOf(snack), children.indexOf(stack));
    EXPECT_TRUE(snack->isVisible());
    EXPECT_EQ(snack->geometry().bottom(), w.window->rect().bottom());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("field"));
    w.navigator->pop();
    // The messenger outlives routes: the bar is still up.
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("Error: offline"));
}

TEST_F(MessengerTest, AFloatingBarKeepsItsMarginsAndWrapsLongText) {
    SnackBar floating = bar(QStringLiteral("Reset link sent! Check your inbox. ").repeated(6));
    floating.behavior = kv::SnackBarBehavior::floating;
    floating.icon = QStringLiteral("check_circle");
    floating.backgroundColor = QColor(0xFF1B5E20);
    messenger->showSnackBar(floating);
    QWidget* snack = messenger->currentSnackBar();
    EXPECT_EQ(snack->width(), 640);
    // QRect::bottom() is top + height - 1, the last row inside the rectangle. In a window 600 high
    // that gives 583, which leaves rows 584 to 599, the 16 of the margin, free.
    EXPECT_EQ(snack->geometry().bottom(), w.window->height() - 16 - 1);
    // The text is 35 characters six times over, 210 in all, too long for one line of this width,
    // so the bar has to grow in height.
    EXPECT_GT(snack->height(), 60);
    EXPECT_EQ(messenger->currentSnackBar()->cornerRadius(), 8);
}

// The ways a page leaves the stack; each takes its bars with it, the shown one and the queued.
TEST_F(MessengerTest, ABarGoesWithThePageThatShowedIt) {
    struct Case {
        const char* how;
        std::function<void(Navigator&)> leave;
    };
    const Case cases[] = {
        {"replaced", [](Navigator& n) { kv::detach("replace", n.pushReplacementNamed("/b")); }},
        {"removed under a new page",
         [](Navigator& n) {
             // `noRoute()` matches nothing, so the first route goes as well and "/b" becomes the
             // bottom of the stack. The next case then starts from "/b" instead of the home page,
             // which makes no difference to it.
             kv::detach("push", n.pushNamedAndRemoveUntil("/b", Navigator::noRoute()));
         }},
        {"popped", [](Navigator& n) { n.pop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        kv::detach("push", w.navigator->pushNamed("/a"));
        QWidget* page = w.top();
        // A new spy for each case, so the count below covers this page's bars alone.
        QSignalSpy shown(messenger, &Messenger::snackBarShown);
        // The action keeps this bar up, so the one after it is still queued when the page leaves.
        // That way both a shown and a queued bar are put to the test.
        messenger->showSnackBar(actionBar("Incorrect password."), page);
        messenger->showSnackBar(bar("Login successful!", 80ms), page);
        // Asked from a sheet over the page: the bar is the page's, not the sheet's.
        auto sheet = kv::showModalBottomSheet(
            page, [](const kv::RouteSettings&) { return std::make_unique<QLabel>("Sort"); });
        // The context is the sheet's content. The bar joins the one already queued, which makes
        // two, and popping the sheet must not be what removes it.
        messenger->showSnackBar(bar("Sorted", 80ms), w.navigator->currentRoute()->content());
        ASSERT_EQ(currentMessage(*messenger), QStringLiteral("Incorrect password."));
        ASSERT_EQ(messenger->queuedCount(), 2);
        w.navigator->pop();  // the sheet
        c.leave(*w.navigator);
        EXPECT_EQ(messenger->currentSnackBar(), nullptr);
        EXPECT_EQ(messenger->queuedCount(), 0);
        // More than twice the 80 ms of the queued bars: time enough for one that was wrongly kept
        // to show itself.
        spin(200ms);
        EXPECT_EQ(shown.count(), 1) << "a bar of the page that left showed on the next";
        // The next page's own bars show as usual.
        messenger->showSnackBar(bar("Welcome"), w.top());
        EXPECT_EQ(currentMessage(*messenger), QStringLiteral("Welcome"));
        messenger->clearSnackBars();
        w.navigator->popUntil(Navigator::isFirstRoute());
        spin(20ms);
    }
    // A screen whose route has already gone shows nothing.
    kv::detach("push", w.navigator->pushNamed("/a"));
    // The pop takes the route off the stack at once, but its widget is deleted later, from the
    // event loop. No events run before the call below, so the pointer is still set and the
    // messenger has to notice by itself that the route has left.
    QPointer<QWidget> gone = w.top();
    w.navigator->pop();
    messenger->showSnackBar(bar("late"), gone);
    EXPECT_EQ(messenger->currentSnackBar(), nullptr);
    EXPECT_EQ(messenger->queuedCount(), 0);
}

// Being covered treats the two bars differently. The one that is up closes for good, while the
// queued one is kept: the count stays at 1, and "Synced" goes up as soon as the page is on top
// again.
TEST_F(MessengerTest, ACoveredPageKeepsItsQueuedBarsForItsReturn) {
    QWidget* home = w.top();
    messenger->showSnackBar(actionBar("Saved offline"), home);
    messenger->showSnackBar(bar("Synced"), home);
    kv::detach("push", w.navigator->pushNamed("/a"));
    // The user left the page: neither of its bars shows over the next one.
    EXPECT_EQ(messenger->currentSnackBar(), nullptr);
    EXPECT_EQ(messenger->queuedCount(), 1);
    // Bars without a context belong to the top page.
    messenger->showSnackBar(bar("On a", 60ms));
    // Asked last but shown first: "Synced" is ahead in the queue, yet its page is covered, so it
    // does not hold up the bars of the top page.
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("On a"));
    ASSERT_TRUE(spinUntil([&] { return messenger->currentSnackBar() == nullptr; }));
    // Nothing is up now and "Synced" still waits. The pause checks that it does not fill the gap
    // while its page is covered.
    spin(50ms);
    EXPECT_EQ(messenger->currentSnackBar(), nullptr);
    w.navigator->pop();
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("Synced"));
}

// A bar lies above a sheet's surface and a page's marked bottom controls: a click on their
// button reaches the button, and the bar comes down again once they have gone.
TEST_F(MessengerTest, ABarNeverLiesOverTheButtonsOfASheetOrAPagesBottomControls) {
    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "floating" : "fixed");
        SnackBar error = actionBar("Login successful!");
        if (floating) error.behavior = kv::SnackBarBehavior::floating;
        // The gap a floating bar keeps from whatever lies below it, be it the window's edge, a
        // sheet or a marked row. A fixed bar touches it.
        const int margin = floating ? 16 : 0;

        // A bottom sheet opened over the bar's page.
        messenger->showSnackBar(error, w.top());
        QWidget* snack = messenger->currentSnackBar();
        // In a window 600 high this is 599 for a fixed bar and 583 for a floating one. The bar
        // must come back to exactly this place later.
        const int restingBottom = snack->geometry().bottom();
        EXPECT_EQ(restingBottom, w.window->height() - 1 - margin);
        int applied = 0;
        auto sheet = kv::showModalBottomSheet(w.top(), [&](const kv::RouteSettings&) {
            auto content = contentWithBottomButton(false);
            auto* apply = content->findChild<QPushButton*>("apply");
            QObject::connect(apply, &QPushButton::clicked, [&] { ++applied; });
            return content;
        });
        auto* route = qobject_cast<kv::OverlayRoute*>(w.navigator->currentRoute());
        ASSERT_NE(route, nullptr);
        // Lets the sheet be laid out and the bar move before either rectangle is read.
        spin(20ms);
        const QRect surface = inWindow(route->surface());
        // If the sheet's surface starts at row 380, a fixed bar may reach row 379 and a floating
        // one row 363.
        EXPECT_LE(snack->geometry().bottom(), surface.top() - 1 - margin);
        auto* apply = route->findChild<QPushButton*>("apply");
        ASSERT_NE(apply, nullptr);
        EXPECT_FALSE(snack->geometry().intersects(inWindow(apply)));
        clickThroughWindow(apply);
        EXPECT_EQ(applied, 1);
        w.navigator->pop();
        spin(20ms);
        EXPECT_EQ(snack->geometry().bottom(), restingBottom);
        messenger->clearSnackBars();

        // A page whose bottom row is marked.
        int published = 0;
        kv::detach("push",
                   w.navigator->push(std::make_unique<kv::PageRoute>([&](const kv::RouteSettings&) {
                       auto content = contentWithBottomButton(true);
                       auto* publish = content->findChild<QPushButton*>("apply");
                       QObject::connect(publish, &QPushButton::clicked, [&] { ++published; });
                       return content;
                   })));
        QWidget* page = w.navigator->currentRoute()->content();
        messenger->showSnackBar(error, page);
        snack = messenger->currentSnackBar();
        ASSERT_NE(snack, nullptr);
        auto* publish = page->findChild<QPushButton*>("apply");
        // Measured from the top of the marked row, the button's parent, and not from the button.
        EXPECT_LE(snack->geometry().bottom(), inWindow(publish->parentWidget()).top() - 1 - margin);
        clickThroughWindow(publish);
        EXPECT_EQ(published, 1);
        // The row hides (a narrower layout, say): the bar goes down to the bottom.
        publish->parentWidget()->hide();
        // Checked without running events: the bar must move down as part of the hiding itself.
        EXPECT_EQ(snack->geometry().bottom(), restingBottom);
        w.navigator->pop();
        EXPECT_EQ(messenger->currentSnackBar(), nullptr);
    }
}

// On desktop the call throws instead of quietly dropping the text, so code shared with other
// platforms has to expect the exception.
TEST(Toast, HasNoDesktopImplementation) {
    kv::ToastRequest request;
    request.message = QStringLiteral("Series updated");
    EXPECT_THROW(kv::showToast(request), kv::MissingPluginException);
}
