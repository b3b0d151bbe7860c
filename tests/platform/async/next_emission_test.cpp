/*
 * Checks a coroutine that awaits kv::nextEmission on a Qt signal: it resumes from the event loop
 * and not inside the emission, once per wait, and also when the sender dies. Each waiter bumps a
 * counter through a pointer, so the counters must outlive the waiters. The tests emit, spin the
 * loop, then read the counters.
 */
#include "platform/async/next_emission.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

#include "tests/support/run_task.h"

using namespace std::chrono_literals;

namespace {

class Emitter : public QObject {
    Q_OBJECT
signals:
    void settled();
    void ended(const QString& id);
};

QCoro::Task<> waitSettled(Emitter* emitter, int* resumed) {
    co_await kv::nextEmission(emitter, &Emitter::settled);
    ++*resumed;
}

}  // namespace

// Two emissions before the event loop runs: the waiter resumes once, and the second emission
// finds nothing of it (under the sanitizers a queued second resumption would be a
// use-after-free).
TEST(NextEmission, ResumesOnceWhenTheSignalComesTwiceBeforeTheLoopRuns) {
    Emitter emitter;
    int first = 0;
    int second = 0;
    (void)waitSettled(&emitter, &first);
    (void)waitSettled(&emitter, &second);
    emit emitter.settled();
    emit emitter.settled();
    EXPECT_EQ(first, 0) << "resumed inside the emission";
    ASSERT_TRUE(kv::test::spinUntil([&] { return first == 1 && second == 1; }));
    emit emitter.settled();
    // Gives a waiter still connected 20 ms to resume, which would push its counter to 2.
    kv::test::spin(20ms);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(NextEmission, IgnoresArgumentsAndResumesWhenTheSenderIsDestroyed) {
    auto emitter = std::make_unique<Emitter>();
    int byArgument = 0;
    int byDestruction = 0;
    auto waitEnded = [](Emitter* e, int* resumed) -> QCoro::Task<> {
        co_await kv::nextEmission(e, &Emitter::ended);
        ++*resumed;
    };
    (void)waitEnded(emitter.get(), &byArgument);
    emit emitter->ended(QStringLiteral("ws_1"));
    ASSERT_TRUE(kv::test::spinUntil([&] { return byArgument == 1; }));

    (void)waitEnded(emitter.get(), &byDestruction);
    // Nothing was emitted for this waiter, so only the destruction can resume it.
    emitter.reset();
    ASSERT_TRUE(kv::test::spinUntil([&] { return byDestruction == 1; }));

    int atOnce = 0;
    (void)waitEnded(nullptr, &atOnce);
    // No spin comes first: with a null sender the coroutine runs through before the call returns.
    EXPECT_EQ(atOnce, 1);
}

#include "next_emission_test.moc"
