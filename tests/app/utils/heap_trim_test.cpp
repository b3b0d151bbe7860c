/*
 * Checks a watcher that calls back once the app has had no input for a given time. The watcher is
 * given an owner and no widget, yet it has to notice events sent to a widget it was never told
 * about. The helpers send made-up key, mouse and wheel events, and the tests spin the event loop
 * so that the quiet time can run out. The calls are then counted or checked against the times of
 * the inputs.
 */
#include "app/utils/heap_trim.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <functional>
#include <memory>

#include "tests/app/support/test_waits.h"

namespace {

using namespace std::chrono_literals;

// Taking an rvalue lets callers pass a temporary event. sendEvent() delivers it before it returns
// and does not take ownership, so the temporary lives long enough.
void send(QWidget& to, QEvent&& event) {
    QCoreApplication::sendEvent(&to, &event);
}

void keyPress(QWidget& to) {
    send(to, QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
}
void mousePress(QWidget& to) {
    send(to, QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier));
}
void mouseMove(QWidget& to) {
    send(to, QMouseEvent(QEvent::MouseMove, QPointF(6, 6), QPointF(6, 6), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier));
}
void wheel(QWidget& to) {
    send(to, QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false));
}
void keyRelease(QWidget& to) {
    send(to, QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier));
}
void repaintRequest(QWidget& to) {
    send(to, QEvent(QEvent::UpdateRequest));
}

TEST(InputQuietWatch, InputStartsASpellOtherEventsDoNot) {
    constexpr auto quiet = 100ms;
    const struct {
        const char* name;
        void (*event)(QWidget&);
        bool input;
    } cases[] = {
        {"key press", keyPress, true},      {"mouse press", mousePress, true},
        {"mouse move", mouseMove, true},    {"wheel", wheel, true},
        {"key release", keyRelease, false}, {"repaint request", repaintRequest, false},
    };
    for (const auto& each : cases) {
        QWidget widget;
        QObject owner;
        int calls = 0;
        callWhenInputQuiet(&owner, quiet, [&] { ++calls; });
        each.event(widget);
        if (each.input) {
            EXPECT_TRUE(spinUntil([&] { return calls == 1; })) << each.name;
        } else {
            // No call is expected here, so the test waits four times the quiet time, 400 ms,
            // before it counts.
            spin(4 * quiet);
            EXPECT_EQ(calls, 0) << each.name;
        }
    }
}

// Whatever the machine's delays, each call comes `quiet` after the latest input before it,
// and between two calls there is input: none while the app is left alone.
TEST(InputQuietWatch, CallsOnceAfterEachSpellOfInput) {
    constexpr auto quiet = 300ms;
    QWidget widget;
    QObject owner;
    QElapsedTimer clock;
    clock.start();
    QList<qint64> inputs, calls;
    callWhenInputQuiet(&owner, quiet, [&] { calls.append(clock.elapsed()); });
    const auto input = [&](void (*event)(QWidget&)) {
        inputs.append(clock.elapsed());  // before the watch sees it, so never later
        event(widget);
    };

    spin(2 * quiet);  // left alone from the start
    // Gaps of about 100 ms are shorter than the 300 ms of quiet, so each input starts the wait
    // afresh and the five make one spell with one call.
    for (auto* event : {keyPress, wheel, wheel, mouseMove, wheel}) {
        input(event);
        spin(quiet / 3);
    }
    ASSERT_TRUE(spinUntil([&] { return calls.size() == 1; }));
    spin(2 * quiet);  // left alone after the call
    input(mousePress);
    ASSERT_TRUE(spinUntil([&] { return calls.size() >= 2; }));
    spin(2 * quiet);

    qint64 previousCall = -1;
    for (const qint64 call : std::as_const(calls)) {
        qint64 latestInput = -1;
        for (const qint64 at : std::as_const(inputs)) {
            // Inputs are in time order, so the last match is the latest one. With inputs up to
            // 1000 ms and a call at 1300 ms this gives 1000, and the pause of 300 passes.
            if (at <= call) latestInput = at;
        }
        ASSERT_GE(latestInput, 0) << "a call before any input";
        EXPECT_GT(latestInput, previousCall) << "two calls with no input between them";
        EXPECT_GE(call - latestInput, quiet.count()) << "a call before the input was quiet";
        previousCall = call;
    }
}

TEST(InputQuietWatch, EndsWithItsOwner) {
    QWidget widget;
    int calls = 0;
    {
        QObject owner;
        callWhenInputQuiet(&owner, 50ms, [&] { ++calls; });
        keyPress(widget);
    }
    // The key press started the wait, and the owner was destroyed before the 50 ms were over. That
    // has to cancel the call, so nothing is counted even after 200 ms.
    spin(200ms);
    EXPECT_EQ(calls, 0);
}

}  // namespace
