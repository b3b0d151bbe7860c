/*
 * Checks the route stack: what pushes, pops and replacements leave on it, and what the task
 * returned by a push gives once its route is gone. That task stays pending while the route is on
 * the stack, then yields the popped value, or an empty QVariant if there was none. Removal happens
 * at once but the screen is deleted later, from the event loop, so the tests run events by hand
 * and the order of checks around that matters. Coroutines on a screen may resume after it has
 * died, which the waiting screen tries out. The last tests cover callbacks that run after a paint
 * and need only plain widgets.
 */
#include "toolkit/ui/navigation/navigator.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QGraphicsOpacityEffect>
#include <QSignalSpy>
#include <QTest>

#include "platform/async/async.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/page_route.h"
#include "toolkit/ui/navigation/post_frame.h"

using namespace std::chrono_literals;
using kv::Navigator;
using kv::Route;
using kv::test::LogCapture;
using kv::test::NavigatorWindow;
using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;
using kv::test::TestScreen;

namespace {

// Waits for a route task with a short watchdog.
QVariant resultOf(QCoro::Task<QVariant> task) {
    // A task can be moved but not copied, so the caller hands it over and can ask for its result
    // only once.
    return runTask(std::move(task), 5s);
}

}  // namespace

TEST(Navigator, PushedRouteGivesThePoppedValueAndTheRouteBelowIsToldItIsTopAgain) {
    NavigatorWindow w;
    Route* home = w.navigator->currentRoute();
    // Set up after the home route is already on top, so it counts only a return to the top.
    QSignalSpy becameTop(home, &Route::becameTop);
    auto task = w.navigator->pushNamed("/a", QStringLiteral("id-7"));
    ASSERT_EQ(w.names(), QStringList({"/home", "/a"}));
    EXPECT_EQ(w.top()->arguments, QVariant(QStringLiteral("id-7")));
    EXPECT_EQ(becameTop.count(), 0);
    QPointer<QWidget> screen = w.top();
    EXPECT_TRUE(w.navigator->pop(42));
    EXPECT_EQ(resultOf(std::move(task)), QVariant(42));
    // True only because resultOf() has run the event loop; right after the pop the screen would
    // still exist.
    EXPECT_TRUE(screen.isNull());
    EXPECT_EQ(w.names(), QStringList({"/home"}));
    EXPECT_EQ(becameTop.count(), 1);
    EXPECT_TRUE(home->isVisible());
}

TEST(Navigator, CoveredRoutesStayAliveWithTheirState) {
    NavigatorWindow w;
    // This plain pointer stays valid through both pushes, because a covered route keeps its
    // widget. The check after popUntil() compares against it to prove that the screen was not
    // built anew.
    TestScreen* home = w.top();
    home->input->setText(QStringLiteral("typed"));
    auto a = w.navigator->pushNamed("/a");
    auto b = w.navigator->pushNamed("/b");
    EXPECT_FALSE(home->isVisible());
    EXPECT_TRUE(w.top()->isVisible());
    w.navigator->popUntil(Navigator::withName("/home"));
    // popUntil() has no value to hand on, so each route it removes completes with an empty
    // QVariant.
    EXPECT_EQ(resultOf(std::move(b)), QVariant());
    EXPECT_EQ(resultOf(std::move(a)), QVariant());
    ASSERT_EQ(w.top(), home);
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(home->input->text(), QStringLiteral("typed"));
}

TEST(Navigator, ReplaceAndRemoveUntilCompleteTheRemovedRoutes) {
    struct Case {
        const char* operation;
        QStringList after;
    };
    // Each case starts from /home, /a, /b. Replacing takes only /b off, removing until home takes
    // /b and /a, and removing with a predicate that matches nothing takes all three.
    const Case cases[] = {
        {"replace", {"/home", "/a", "/c"}},
        {"removeUntilHome", {"/home", "/c"}},
        {"removeAll", {"/c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        NavigatorWindow w;
        auto a = w.navigator->pushNamed("/a");
        auto b = w.navigator->pushNamed("/b");
        const std::string op = c.operation;
        // Keeps the task of the new route beyond the branch that makes it. It is not awaited,
        // since "/c" stays on the stack and the task would not finish.
        std::optional<QCoro::Task<QVariant>> pushed;
        if (op == "replace") {
            // The third argument is the result for the route being replaced, not for the new one:
            // whoever awaits "/b" gets "replaced".
            pushed.emplace(w.navigator->pushReplacementNamed("/c", {}, QStringLiteral("replaced")));
            EXPECT_EQ(resultOf(std::move(b)), QVariant(QStringLiteral("replaced")));
        } else if (op == "removeUntilHome") {
            pushed.emplace(
                w.navigator->pushNamedAndRemoveUntil("/c", Navigator::withName("/home")));
            EXPECT_EQ(resultOf(std::move(b)), QVariant());
            EXPECT_EQ(resultOf(std::move(a)), QVariant());
        } else {
            pushed.emplace(w.navigator->pushNamedAndRemoveUntil("/c", Navigator::noRoute()));
            EXPECT_EQ(resultOf(std::move(b)), QVariant());
            EXPECT_EQ(resultOf(std::move(a)), QVariant());
            EXPECT_FALSE(w.navigator->canPop());
        }
        EXPECT_EQ(w.names(), c.after);
        EXPECT_EQ(w.top()->name, QStringLiteral("/c"));
        EXPECT_TRUE(w.top()->isVisible());
    }
}

TEST(Navigator, TheFirstRouteIsNeverPopped) {
    NavigatorWindow w;
    EXPECT_FALSE(w.navigator->canPop());
    EXPECT_FALSE(w.navigator->pop(1));
    EXPECT_FALSE(runTask(w.navigator->maybePop()));
    auto a = w.navigator->pushNamed("/a");
    auto b = w.navigator->pushNamed("/b");
    // The predicate matches no route, so nothing but the rule about the first route stops the
    // popping.
    w.navigator->popUntil(Navigator::noRoute());
    EXPECT_EQ(w.names(), QStringList({"/home"}));
}

TEST(Navigator, MaybePopAsksTheTopRoute) {
    NavigatorWindow w;
    auto task = w.navigator->pushNamed("/a");
    bool answer = false;
    int asked = 0;
    // The handler reads `answer` only after its wait, so maybePop() has to hold back until the
    // coroutine ends. The test changes the variable between the calls to turn a refusal into a
    // consent.
    w.navigator->currentRoute()->setWillPop([&]() -> QCoro::Task<bool> {
        ++asked;
        co_await QCoro::sleepFor(5ms);
        co_return answer;
    });
    EXPECT_FALSE(runTask(w.navigator->maybePop(1)));
    EXPECT_EQ(w.names(), QStringList({"/home", "/a"}));
    answer = true;
    EXPECT_TRUE(runTask(w.navigator->maybePop(2)));
    EXPECT_EQ(asked, 2);
    // The 1 from the refused attempt is dropped; the task completes only with the value of the pop
    // that went through.
    EXPECT_EQ(resultOf(std::move(task)), QVariant(2));
}

TEST(Navigator, UnknownNamesAreLoggedAndChangeNothing) {
    LogCapture logs;
    NavigatorWindow w;
    auto a = w.navigator->pushNamed("/a");
    const QStringList before = w.names();
    EXPECT_EQ(resultOf(w.navigator->pushNamed("/nowhere")), QVariant());
    EXPECT_EQ(resultOf(w.navigator->pushReplacementNamed("/nowhere?q=1")), QVariant());
    // With a known name this call would clear the whole stack. The stack stays as it was, so the
    // name must be resolved before any route is removed.
    EXPECT_EQ(resultOf(w.navigator->pushNamedAndRemoveUntil("", Navigator::noRoute())), QVariant());
    EXPECT_EQ(w.names(), before);
    // The message quotes the name as it was asked for, query included.
    EXPECT_EQ(logs.count("Navigator: no route for \"/nowhere\""), 1);
    EXPECT_EQ(logs.count("Navigator: no route for \"/nowhere?q=1\""), 1);
}

TEST(Navigator, TheGeneratorServesOnlyNamesTheTableLacks) {
    NavigatorWindow w;
    QStringList asked;
    w.navigator->setRouteGenerator(
        [&](const kv::RouteSettings& settings) -> std::unique_ptr<Route> {
            asked.append(settings.name);
            // The table and this generator see the full name; path() cuts the query, so
            // "/details?id=9" compares as "/details". Returning null means that there is no such
            // route.
            if (settings.path() != QStringLiteral("/details")) return nullptr;
            return std::make_unique<kv::PageRoute>(kv::test::testScreen("details"), settings);
        });
    auto a = w.navigator->pushNamed("/a");
    auto d = w.navigator->pushNamed("/details?id=9", QStringLiteral("9"));
    // "/a" is missing from the list because the table has it and the generator was not asked.
    EXPECT_EQ(asked, QStringList({"/details?id=9"}));
    // The full name, query included, and the arguments travel with the route.
    EXPECT_EQ(w.navigator->currentRoute()->settings().name, QStringLiteral("/details?id=9"));
    EXPECT_EQ(w.top()->arguments, QVariant(QStringLiteral("9")));
}

TEST(Navigator, ArgumentsAreReadOnlyAsTheirExactType) {
    const kv::RouteSettings text{QStringLiteral("/m?x=1"), QStringLiteral("12")};
    EXPECT_EQ(text.argumentAs<QString>(), std::optional<QString>(QStringLiteral("12")));
    // A QVariant holding "12" could be converted to the number 12, but argumentAs() does not
    // convert: another type gives nullopt, and so do settings without an argument.
    EXPECT_EQ(text.argumentAs<int>(), std::nullopt);
    EXPECT_EQ(text.path(), QStringLiteral("/m"));
    const kv::RouteSettings map{QStringLiteral("/s"), QVariantMap{{"initialQuery", "dj"}}};
    EXPECT_TRUE(map.argumentAs<QVariantMap>().has_value());
    EXPECT_EQ(map.argumentAs<QString>(), std::nullopt);
    EXPECT_EQ(kv::RouteSettings{}.argumentAs<QString>(), std::nullopt);
}

TEST(Navigator, IsFoundFromItsScreensUntilTheirRouteIsRemoved) {
    NavigatorWindow w;
    auto a = w.navigator->pushNamed("/a");
    TestScreen* screen = w.top();
    EXPECT_EQ(Navigator::of(screen->input), w.navigator);
    EXPECT_EQ(Route::of(screen->input)->settings().name, QStringLiteral("/a"));
    // Made while the route is still on the stack; the same object is asked again after the removal
    // and once more after events have run.
    kv::Mounted mounted(screen);
    EXPECT_TRUE(mounted);
    w.navigator->pop();
    // Removed but not yet deleted: no navigator, not mounted.
    ASSERT_FALSE(QPointer<QWidget>(screen).isNull());
    EXPECT_EQ(Navigator::of(screen), nullptr);
    EXPECT_FALSE(mounted);
    // The screen may be deleted from here on, so only `mounted` may be used and no longer the
    // plain pointer.
    spin(5ms);
    EXPECT_FALSE(mounted);
}

namespace {

// A screen whose coroutine waits on a pushed route and then touches its members.
class WaitingScreen : public QWidget {
public:
    int touched = 0;
    // The flags are shared pointers held by the coroutine itself, so they can be written after the
    // screen is gone, which a member could not. `resumed` is set before the guard and `ranOn`
    // after it, which shows on which side the coroutine stopped.
    QCoro::Task<> openAndWait(std::shared_ptr<bool> resumed, std::shared_ptr<bool> ranOn) {
        // Must be made before the wait: afterwards `this` may point to a deleted screen, and only
        // `self` can tell.
        QPointer<WaitingScreen> self(this);
        (void)co_await Navigator::of(this)->pushNamed("/b");
        *resumed = true;
        if (!self) co_return;
        *ranOn = true;
        ++touched;
    }
    // The same pattern with kv::Mounted and a timer, which fires whatever happens to the routes.
    // Mounted turns false as soon as the route is removed, even before the widget is deleted.
    QCoro::Task<> sleepThenTouch(std::shared_ptr<bool> resumed, std::shared_ptr<bool> ranOn) {
        kv::Mounted mounted(this);
        co_await QCoro::sleepFor(20ms);
        *resumed = true;
        if (!mounted) co_return;
        *ranOn = true;
        ++touched;
    }
};

}  // namespace

TEST(Navigator, ADeletedScreensPendingCoroutineDoesNothing) {
    NavigatorWindow w;
    w.navigator->setRouteTable(kv::RouteTable{
        {"/home", kv::test::testScreen("/home")},
        {"/w", [](const kv::RouteSettings&) { return std::make_unique<WaitingScreen>(); }},
        {"/b", kv::test::testScreen("/b")},
        {"/c", kv::test::testScreen("/c")},
    });
    auto pushed = w.navigator->pushNamed("/w");
    // WaitingScreen has no Q_OBJECT, so qobject_cast is not available; the cast is right because
    // the table above builds this type for "/w".
    auto* screen = static_cast<WaitingScreen*>(w.navigator->currentRoute()->content());
    auto resumed = std::make_shared<bool>(false);
    auto ranOn = std::make_shared<bool>(false);
    auto sleptResumed = std::make_shared<bool>(false);
    auto sleptRanOn = std::make_shared<bool>(false);
    // A QCoro task starts at once and runs to its first wait, so "/b" is already pushed over the
    // screen when this returns.
    kv::detach("wait", screen->openAndWait(resumed, ranOn));
    kv::detach("sleep", screen->sleepThenTouch(sleptResumed, sleptRanOn));
    QPointer<QWidget> guard(screen);
    // Removes every earlier route. The end of "/b" wakes the first coroutine, while the second
    // wakes when its 20 ms are over.
    auto c = w.navigator->pushNamedAndRemoveUntil("/c", Navigator::noRoute());
    // Both must have resumed first. Otherwise the false flags below might only mean that the
    // coroutines were still waiting.
    ASSERT_TRUE(spinUntil([&] { return *resumed && *sleptResumed; }, 5s));
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(*ranOn);
    EXPECT_FALSE(*sleptRanOn);
    EXPECT_EQ(resultOf(std::move(pushed)), QVariant());
}

TEST(Navigator, ACoveredScreensCoroutineStillRuns) {
    NavigatorWindow w;
    w.navigator->setRouteTable(kv::RouteTable{
        {"/w", [](const kv::RouteSettings&) { return std::make_unique<WaitingScreen>(); }},
        {"/b", kv::test::testScreen("/b")},
    });
    auto pushed = w.navigator->pushNamed("/w");
    auto* screen = static_cast<WaitingScreen*>(w.navigator->currentRoute()->content());
    auto resumed = std::make_shared<bool>(false);
    auto ranOn = std::make_shared<bool>(false);
    kv::detach("sleep", screen->sleepThenTouch(resumed, ranOn));
    auto b = w.navigator->pushNamed("/b");
    ASSERT_TRUE(spinUntil([&] { return *resumed; }, 5s));
    // The counterpart of the previous test: a covered screen is still mounted, so the guard lets
    // the coroutine go on to its members.
    EXPECT_TRUE(*ranOn);
    EXPECT_EQ(screen->touched, 1);
}

// A page paints its whole rect, so a repaint inside it leaves the window beneath alone;
// while a fade makes it see-through, the window beneath is painted again.
TEST(Navigator, APageHidesTheWindowBeneathFromRepaintsUnlessItFades) {
    NavigatorWindow w;
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            // Returning false passes the event on, so counting does not change what gets painted.
            return false;
        }
    } beneath;
    w.window->installEventFilter(&beneath);
    w.navigator->installEventFilter(&beneath);
    const auto repaintScreen = [&] {
        beneath.paints = 0;
        // repaint() paints before it returns, unlike update(), so the count can be read straight
        // away.
        w.top()->repaint();
        return beneath.paints;
    };
    EXPECT_EQ(repaintScreen(), 0);
    auto* fade = new QGraphicsOpacityEffect(w.navigator->currentRoute());
    fade->setOpacity(0.5);
    // The widget takes ownership of the effect and deletes it when it is set to null below; `fade`
    // must not be used after that.
    w.navigator->currentRoute()->setGraphicsEffect(fade);
    EXPECT_GT(repaintScreen(), 0);
    w.navigator->currentRoute()->setGraphicsEffect(nullptr);
    EXPECT_EQ(repaintScreen(), 0);
}

TEST(PostFrameCallback, RunsOnceAfterTheNextPaint) {
    QWidget shown;
    shown.resize(200, 100);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    int runs = 0;
    // Nothing here asks for a repaint, and the callback must still come. It does not run inside
    // the call itself, hence the zero right below.
    kv::addPostFrameCallback(&shown, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(spinUntil([&] { return runs == 1; }, 5s));
    spin(30ms);
    // A further paint must not run the callback a second time.
    shown.update();
    spin(30ms);
    EXPECT_EQ(runs, 1);

    QWidget hidden;
    hidden.resize(200, 100);
    int hiddenRuns = 0;
    // A hidden widget is not painted, so its callback waits, here through 50 ms of events, and
    // runs once the widget is shown.
    kv::addPostFrameCallback(&hidden, [&] { ++hiddenRuns; });
    spin(50ms);
    EXPECT_EQ(hiddenRuns, 0);
    hidden.show();
    ASSERT_TRUE(spinUntil([&] { return hiddenRuns == 1; }, 5s));
}

TEST(PostFrameCallback, IsDroppedWithItsWidget) {
    auto widget = std::make_unique<QWidget>();
    int runs = 0;
    kv::addPostFrameCallback(widget.get(), [&] { ++runs; });
    // Deleted before any events run, so the callback is still pending when its widget goes.
    widget.reset();
    spin(30ms);
    EXPECT_EQ(runs, 0);
}
