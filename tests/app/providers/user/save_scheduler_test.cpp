// The save scheduler over a fake writer that can be held mid-write, with real timers: what
// the holders' tests cannot reach, a change or a cancel while a write is running.

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <memory>
#include <stdexcept>

#include "app/providers/user/user_save_scheduler.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using kv::test::spin;
using kv::test::spinUntil;
using namespace std::chrono_literals;

namespace {

constexpr auto kDelay = 50ms;
// Long enough past kDelay for a pause that should not save to have had every chance.
constexpr auto kQuiet = 400ms;

struct Write {
    UserSaveScheduler::Save save;
    bool liveAtEnd = false;
    bool ended = false;
};

// What the fake writer saw; shared with its coroutines, which may outlive a test's scope.
struct Writes {
    bool hold = false;  // writes wait while set
    int failNext = 0;   // so many next writes throw
    int active = 0;
    int mostActive = 0;
    QList<Write> all;
    UserSaveScheduler* scheduler = nullptr;

    [[nodiscard]] QStringList ids() const {
        QStringList out;
        for (const Write& write : all) out.append(write.save.id);
        return out;
    }
};

QCoro::Task<> fakeWrite(std::shared_ptr<Writes> writes, UserSaveScheduler::Save save) {
    if (writes->failNext > 0) {
        --writes->failNext;
        throw std::runtime_error("write refused");
    }
    const qsizetype index = writes->all.size();
    writes->all.append(Write{save});
    writes->mostActive = std::max(writes->mostActive, ++writes->active);
    while (writes->hold) co_await QCoro::sleepFor(10ms);
    --writes->active;
    writes->all[index].liveAtEnd = writes->scheduler && writes->scheduler->isLive(save);
    writes->all[index].ended = true;
}

class SaveScheduler : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { finish(); }

    // A fresh scheduler and writer, for each case of a table too.
    void start() {
        writes = std::make_shared<Writes>();
        scheduler = std::make_unique<UserSaveScheduler>(
            QStringLiteral("test save"), kDelay,
            [w = writes](UserSaveScheduler::Save save) { return fakeWrite(w, std::move(save)); });
        writes->scheduler = scheduler.get();
    }
    void finish() {
        if (!scheduler) return;
        writes->hold = false;
        writes->scheduler = nullptr;
        scheduler.reset();
        spin(50ms);  // held writes end before the next test
    }
    [[nodiscard]] bool settled(const QString& id) const {
        return !scheduler->hasPending() && !scheduler->isRunning(id);
    }

    std::shared_ptr<Writes> writes;
    std::unique_ptr<UserSaveScheduler> scheduler;
};

TEST_F(SaveScheduler, ChangesDuringARunningSaveGoOutOnceAfterIt) {
    scheduler->setOwner(QStringLiteral("ann"));
    writes->hold = true;
    scheduler->saveNow(QStringLiteral("x"));
    ASSERT_EQ(writes->ids(), QStringList{"x"});

    // Two immediate saves and one after a pause, all while the first write is held; another
    // item is not held up by it.
    scheduler->saveNow(QStringLiteral("x"));
    scheduler->saveNow(QStringLiteral("x"));
    scheduler->schedule(QStringLiteral("x"));
    scheduler->saveNow(QStringLiteral("y"));
    ASSERT_TRUE(spinUntil([&] { return !scheduler->hasPending(); }));
    spin(kDelay);
    EXPECT_EQ(writes->ids(), (QStringList{"x", "y"}));

    writes->hold = false;
    ASSERT_TRUE(spinUntil([&] { return settled("x") && !scheduler->isRunning("y"); }));
    spin(kQuiet);
    EXPECT_EQ(writes->ids(), (QStringList{"x", "y", "x"}));
    EXPECT_EQ(writes->mostActive, 2);  // x and y, never two of x
    for (const Write& write : writes->all) {
        EXPECT_TRUE(write.ended);
        EXPECT_TRUE(write.liveAtEnd);
        EXPECT_EQ(write.save.uid, "ann");
    }
}

TEST_F(SaveScheduler, ACancelOrAnotherOwnerDropsPendingSavesAndStalesTheRunningOne) {
    struct Case {
        const char* name;
        std::function<void(UserSaveScheduler&)> act;
        QString ownerAfter;
    };
    const QList<Case> cases{
        {"cancel", [](UserSaveScheduler& s) { s.cancel(); }, "ann"},
        {"another owner", [](UserSaveScheduler& s) { s.setOwner(QStringLiteral("bob")); }, "bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finish();
        start();
        scheduler->setOwner(QStringLiteral("ann"));
        writes->hold = true;
        scheduler->saveNow(QStringLiteral("running"));
        scheduler->saveNow(QStringLiteral("running"));  // a repeat due after it
        scheduler->schedule(QStringLiteral("pending"));
        ASSERT_EQ(writes->all.size(), 1);

        c.act(*scheduler);
        EXPECT_FALSE(scheduler->hasPending());
        writes->hold = false;
        ASSERT_TRUE(spinUntil([&] { return settled("running"); }));
        spin(kQuiet);
        ASSERT_EQ(writes->ids(), QStringList{"running"});
        EXPECT_TRUE(writes->all[0].ended);
        EXPECT_FALSE(writes->all[0].liveAtEnd);
        EXPECT_EQ(writes->all[0].save.uid, "ann");

        // What comes after belongs to the owner now set and counts again.
        scheduler->schedule(QStringLiteral("later"));
        ASSERT_TRUE(spinUntil([&] { return writes->all.size() == 2 && writes->all[1].ended; }));
        EXPECT_EQ(writes->all[1].save.uid, c.ownerAfter);
        EXPECT_TRUE(writes->all[1].liveAtEnd);
    }
}

TEST_F(SaveScheduler, TheFirstOwnerOrTheSameAgainKeepsPendingSavesAndNoOwnerWritesNothing) {
    // A change made before anyone is set waits for the first owner.
    scheduler->schedule(QStringLiteral("early"));
    scheduler->setOwner(QStringLiteral("ann"));
    scheduler->setOwner(QStringLiteral("ann"));
    ASSERT_TRUE(spinUntil([&] { return writes->all.size() == 1 && writes->all[0].ended; }));
    EXPECT_EQ(writes->all[0].save.uid, "ann");
    EXPECT_TRUE(writes->all[0].liveAtEnd);

    // Without an owner (after a sign-out) a save is not written at all.
    scheduler->setOwner(std::nullopt);
    scheduler->saveNow(QStringLiteral("x"));
    scheduler->schedule(QStringLiteral("y"));
    ASSERT_TRUE(spinUntil([&] { return settled("x") && settled("y"); }));
    spin(kQuiet);
    EXPECT_EQ(writes->all.size(), 1);
}

TEST_F(SaveScheduler, AFailingWriteIsLoggedAndReleasesTheItem) {
    scheduler->setOwner(QStringLiteral("ann"));
    writes->failNext = 1;
    kv::test::LogCapture logs;
    scheduler->saveNow(QStringLiteral("x"));
    ASSERT_TRUE(spinUntil([&] { return logs.contains(QStringLiteral("❌ test save failed: ")); }));
    EXPECT_FALSE(scheduler->isRunning(QStringLiteral("x")));

    scheduler->saveNow(QStringLiteral("x"));
    ASSERT_TRUE(spinUntil([&] { return writes->all.size() == 1 && writes->all[0].ended; }));
}

}  // namespace

TEST_F(SaveScheduler, AFlushSendsPendingSavesAtOnceAndWaitsForTheRunningOnes) {
    // No owner yet: nothing to write for, the pending save stays.
    scheduler->setDelay(1s);
    scheduler->schedule(QStringLiteral("x"));
    kv::test::runTask(scheduler->flush());
    EXPECT_TRUE(writes->ids().isEmpty());
    EXPECT_TRUE(scheduler->hasPending());

    scheduler->setOwner(QStringLiteral("ann"));
    writes->hold = true;
    scheduler->saveNow(QStringLiteral("y"));  // running, held
    bool flushed = false;
    auto flushing = [](UserSaveScheduler& s, bool& done) -> QCoro::Task<> {
        co_await s.flush();
        done = true;
    }(*scheduler, flushed);
    // The pause is not waited for; the flush ends only once the held write has.
    EXPECT_EQ(writes->ids(), (QStringList{"y", "x"}));
    EXPECT_FALSE(scheduler->hasPending());
    spin(100ms);
    EXPECT_FALSE(flushed);
    writes->hold = false;
    ASSERT_TRUE(spinUntil([&] { return flushed; }, 2s));
    for (const Write& write : writes->all) EXPECT_TRUE(write.ended && write.liveAtEnd);
    // The old pause ends and finds nothing left to save.
    spin(1200ms);
    EXPECT_EQ(writes->all.size(), 2);
}
