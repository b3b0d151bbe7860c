/*
 * Checks how detached and time-limited coroutines deliver values, report failures and run on after
 * nobody waits for them, and what happens when a widget or signal sender is deleted during a wait.
 * Small coroutines with set delays or a trigger supply each case; runTask takes a result, while
 * spin and spinUntil keep events running for tasks left on their own. A LogCapture has to exist
 * before the task whose messages it counts. Tasks that run on write to the test's local variables,
 * so the tests wait for them before returning.
 */
#include "platform/async/async.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using namespace std::chrono_literals;
using kv::test::LogCapture;
using kv::test::runTask;
using kv::test::spin;

namespace {

QCoro::Task<int> failAfter(std::chrono::milliseconds delay) {
    co_await QCoro::sleepFor(delay);
    throw std::runtime_error("boom");
}

// Fails when the running `trigger` fires.
QCoro::Task<int> failWhenFired(QTimer* trigger) {
    co_await *trigger;
    throw std::runtime_error("boom");
}

QCoro::Task<> failAtOnce() {
    throw std::runtime_error("at once");
    // Never reached, but it makes the function a coroutine. Without it the exception would leave
    // the call itself, before detach had a task to watch.
    co_return;
}

QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value, bool* finished = nullptr) {
    co_await QCoro::sleepFor(delay);
    // Set after the delay, so it tells that the task ran to its end even when nobody takes its
    // value.
    if (finished) *finished = true;
    co_return value;
}

}  // namespace

TEST(Detach, LogsAFailureOnceWithItsLabel) {
    LogCapture logs;
    kv::detach(QStringLiteral("late sync"), failAfter(10ms));
    kv::detach(QStringLiteral("early sync"), failAtOnce());
    // Well over the 10 ms of the late failure, leaving time for a second, unwanted line to show
    // up.
    spin(60ms);
    EXPECT_EQ(logs.count("❌ late sync failed: boom"), 1) << logs.lines().join('\n').toStdString();
    EXPECT_EQ(logs.count("❌ early sync failed: at once"), 1);
    EXPECT_EQ(logs.lines().size(), 2);
}

TEST(Detach, LogsNothingForATaskThatSucceeds) {
    LogCapture logs;
    bool finished = false;
    kv::detach(QStringLiteral("quiet"), valueAfter(5ms, 1, &finished));
    ASSERT_TRUE(kv::test::spinUntil([&] { return finished; }));
    spin(10ms);
    EXPECT_TRUE(logs.lines().isEmpty());
}

TEST(WithTimeout, GivesTheValueOfATaskThatFinishesInTime) {
    auto result = runTask(kv::withTimeout(valueAfter(5ms, 42), 1s));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 42);
}

TEST(WithTimeout, GivesNothingAfterTheTimeAndLetsTheTaskRunOn) {
    bool finished = false;
    QElapsedTimer clock;
    clock.start();
    auto result = runTask(kv::withTimeout(valueAfter(500ms, 7, &finished), 20ms));
    EXPECT_FALSE(result.has_value());
    // The task needs 500 ms and the limit is 20 ms, so a return before 400 ms shows that the wait
    // did not last as long as the task.
    EXPECT_LT(clock.elapsed(), 400);
    EXPECT_FALSE(finished);
    // Besides proving that the task goes on, this keeps `finished` alive until it has been
    // written.
    EXPECT_TRUE(kv::test::spinUntil([&] { return finished; }));
}

TEST(WithTimeout, RethrowsAFailureWithinTheTime) {
    EXPECT_THROW(runTask(kv::withTimeout(failAfter(5ms), 1s)), std::runtime_error);
}

TEST(WithTimeout, LogsAFailureThatComesAfterTheTime) {
    LogCapture logs;
    // The failure comes only once the wait has given up, however late its timer fires on a
    // busy machine.
    QTimer trigger;
    trigger.setSingleShot(true);
    // The timer must be running when it is awaited, since QCoro does not suspend on an inactive
    // one. An hour keeps it from firing before the restart below.
    trigger.start(1h);
    auto result = runTask(kv::withTimeout(failWhenFired(&trigger), 5ms));
    EXPECT_FALSE(result.has_value());
    trigger.start(0ms);
    ASSERT_TRUE(kv::test::spinUntil([&] { return logs.contains("boom"); }));
    EXPECT_EQ(logs.count("boom"), 1);
}

TEST(WithTimeout, TellsWhetherAVoidTaskFinished) {
    auto quick = []() -> QCoro::Task<> { co_await QCoro::sleepFor(5ms); };
    auto slow = []() -> QCoro::Task<> { co_await QCoro::sleepFor(100ms); };
    EXPECT_TRUE(runTask(kv::withTimeout(quick(), 1s)));
    EXPECT_FALSE(runTask(kv::withTimeout(slow(), 10ms)));
    // Lets the slow task reach its 100 ms here and not during a later test.
    spin(120ms);
}

namespace {

// A screen-like object whose coroutine outlives it.
class Loader : public QWidget {
public:
    int* resumedAfterDelete;
    int* touched;
    Loader(int* resumed, int* touchedCount) : resumedAfterDelete(resumed), touched(touchedCount) {}

    QCoro::Task<> load() {
        // Lives in the coroutine's frame, not in the widget, and turns null when the widget is
        // destroyed. It has to be tested after the co_await and before any member is used.
        QPointer<Loader> self(this);
        int* resumed = resumedAfterDelete;  // members are gone once `this` is
        co_await QCoro::sleepFor(30ms);
        if (!self) {
            ++*resumed;
            co_return;
        }
        ++*touched;
        setWindowTitle(QStringLiteral("loaded"));
    }
};

}  // namespace

TEST(MountedGuard, ACoroutineOfADeletedWidgetTouchesNothing) {
    int resumed = 0, touched = 0;
    auto* loader = new Loader(&resumed, &touched);
    kv::detach(QStringLiteral("load"), loader->load());
    // The deletion at 5 ms falls within the 30 ms sleep of load(), so the coroutine wakes with its
    // widget gone.
    QTimer::singleShot(5ms, [loader] { delete loader; });
    ASSERT_TRUE(kv::test::spinUntil([&] { return resumed == 1; }, 1s));
    EXPECT_EQ(touched, 0);

    // The same coroutine on a live widget goes on.
    Loader alive(&resumed, &touched);
    // runTask returns only when load() has ended, so `alive` outlasts its coroutine.
    runTask(alive.load());
    EXPECT_EQ(touched, 1);
    EXPECT_EQ(alive.windowTitle(), QStringLiteral("loaded"));
}

// Code placed after such a wait cannot be counted on to run, cleanup included.
TEST(MountedGuard, AWaitOnADestroyedSenderNeverResumes) {
    bool resumed = false;
    auto* timer = new QTimer;
    auto wait = [](QTimer* t, bool* flag) -> QCoro::Task<> {
        co_await qCoro(t, &QTimer::timeout);
        *flag = true;
    };
    auto task = wait(timer, &resumed);
    delete timer;
    spin(20ms);
    EXPECT_FALSE(resumed);
}
