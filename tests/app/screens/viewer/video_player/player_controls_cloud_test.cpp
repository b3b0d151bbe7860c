// The player's controls with real mouse and key events on the shown window, over a clip
// that really plays: double-tap zones, the vertical drag levels, the lock, the arrow keys,
// auto-hide while playing and not while paused, and the time texts.

#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/screens/viewer/video_player/player_controls.h"
#include "app/screens/viewer/video_player/player_seek_bar.h"
#include "app/screens/viewer/video_player/player_status_views.h"
#include "app/screens/viewer/video_player/player_time_format.h"
#include "tests/app/screens/viewer/video_player/video_player_cloud_fixture.h"
#include "tests/support/run_task.h"

using kv::test::spin;
using kv::test::spinUntil;
using namespace std::chrono_literals;

namespace {

// The hour field appears only from 3'600'000 ms on, and a part of a second is dropped, not
// rounded: 3'729'999 ms is 3729 whole seconds, so 1 h, 2 min and 9 s. A negative time reads as
// zero.
TEST(PlayerTimeFormat, FormatsUnderAndFromOneHour) {
    const struct {
        qint64 ms;
        const char* text;
    } cases[] = {{425'000, "07:05"},     {3'599'000, "59:59"}, {3'600'000, "1:00:00"},
                 {3'729'999, "1:02:09"}, {4'000, "00:04"},     {0, "00:00"},
                 {-500, "00:00"}};
    for (const auto& c : cases) EXPECT_EQ(formatPlayerDuration(c.ms), c.text) << c.ms;
}

// Each test starts with a 60 s clip already playing from 30 s, in its middle, so that a 10 s seek
// either way stays inside the clip.
class Controls : public kv::test::VideoPlayerCloud {
protected:
    // The timings change after the base SetUp has saved the defaults, which its TearDown puts
    // back, and before play() pushes the screen.
    void SetUp() override {
        VideoPlayerCloud::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // looked for here before seed() uses the backend.
        if (HasFatalFailure()) return;
        auto& timings = VideoPlayerScreen::defaultTimings();
        timings.autoHide = 600ms;
        timings.gestureHide = 400ms;
        timings.doubleTap = 250ms;
        seed(60);
        play(movieArgs(30'000));
        ASSERT_TRUE(waitPlaying());
        screen = player();
    }
    // Paused at `ms`, with the controls shown.
    void pausedAt(qint64 ms) {
        // Both calls here are toggles, so the state is checked first: toggling a clip that is
        // already paused would start it again.
        if (screen->isPlaying()) screen->togglePlayPause();
        ASSERT_TRUE(spinUntil([&] { return !screen->isPlaying(); }));
        screen->seekTo(ms);
        ASSERT_TRUE(settledNear(ms));
        if (!screen->showsControls()) screen->toggleControls();
    }
    // Returns as soon as the position is within 600 ms of `ms`, so 30'000 accepts 29'401 to
    // 30'599. If the position is there already it passes at once, so a check that nothing moved
    // needs a spin() before it.
    bool settledNear(qint64 ms) {
        return spinUntil([&] { return std::abs(screen->positionMs() - ms) < 600; }, 15s);
    }
    QPoint at(double share, int y = 200) const { return QPoint(int(screen->width() * share), y); }

    VideoPlayerScreen* screen = nullptr;
};

TEST_F(Controls, DoubleTapsSeekByZoneAndNotWhileLocked) {
    // The shares pick the tap's zone: on a screen 960 px wide the taps land at x = 288, 480 and
    // 672.
    const struct {
        const char* name;
        double share;
        bool locked;
        qint64 moved;
    } cases[] = {{"left", 0.3, false, -10'000},
                 {"middle", 0.5, false, 0},
                 {"right", 0.7, false, 10'000},
                 {"right, locked", 0.7, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pausedAt(30'000);
        screen->setLocked(c.locked);
        const bool controlsBefore = screen->showsControls();
        QTest::mouseDClick(screen, Qt::LeftButton, {}, at(c.share));
        EXPECT_TRUE(settledNear(30'000 + c.moved)) << screen->positionMs();
        // 400 ms outlasts the 250 ms double-tap time from SetUp. A tap acted on late would have
        // toggled the controls by now, and a late seek would show in the second position check.
        spin(400ms);  // past the single-tap wait: a double tap is no tap
        EXPECT_TRUE(settledNear(30'000 + c.moved)) << screen->positionMs();
        EXPECT_EQ(screen->showsControls(), controlsBefore);
        screen->setLocked(false);
    }
}

TEST_F(Controls, AVerticalDragShowsItsLevelAndClearsItAfterTheWait) {
    pausedAt(30'000);
    const struct {
        const char* name;
        double share;
        const char* icon;
        bool volume;
    } cases[] = {{"right half up", 0.75, "volume_up", true},
                 {"left half up", 0.25, "brightness_high", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint start = at(c.share, 400);
        QTest::mousePress(screen, Qt::LeftButton, {}, start);
        // Fifteen moves of 10 px take the pointer from y = 400 up to y = 250, with the button held
        // throughout.
        for (int step = 1; step <= 15; ++step)
            QTest::mouseMove(screen, start - QPoint(0, step * 10));
        // Read before the release, since the level is cleared once the gesture's wait is over.
        const auto level = c.volume ? screen->volumeLevel() : screen->brightnessLevel();
        ASSERT_TRUE(level.has_value());
        EXPECT_DOUBLE_EQ(*level, 1.0);  // 0.5 from unset, plus 150 of 300 px
        EXPECT_FALSE(c.volume ? screen->brightnessLevel() : screen->volumeLevel());
        EXPECT_EQ(screen->statusViews()->levelIcon(), c.icon);
        QTest::mouseRelease(screen, Qt::LeftButton, {}, start - QPoint(0, 150));
        // Both levels have to be empty again before the next case: a volume left set would fail
        // the brightness case's check that the other level is unset.
        ASSERT_TRUE(
            spinUntil([&] { return !screen->volumeLevel() && !screen->brightnessLevel(); }, 5s));
        EXPECT_FALSE(screen->statusViews()->levelView()->isVisible());
        EXPECT_TRUE(settledNear(30'000));  // a drag is no tap and no seek
    }
}

TEST_F(Controls, TheLockLeavesOnlyUnlockAndTheArrowKeysStillSeek) {
    pausedAt(30'000);
    PlayerControls* controls = screen->controls();
    // The click goes to the real button, which pausedAt() has left on show.
    QTest::mouseClick(controls->lockButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->isLocked());
    screen->toggleControls();  // hidden
    ASSERT_FALSE(screen->showsControls());
    // The tap shows the controls even while locked. The wait allows for the time in which a second
    // tap could still make it a double tap.
    QTest::mouseClick(screen, Qt::LeftButton, {}, at(0.5));
    ASSERT_TRUE(spinUntil([&] { return screen->showsControls(); }, 5s));
    EXPECT_TRUE(controls->lockedView()->isVisible());
    EXPECT_FALSE(controls->topBar()->isVisible());
    EXPECT_FALSE(controls->centreControls()->isVisible());
    EXPECT_FALSE(controls->bottomControls()->isVisible());

    // The arrows seek 10 s each way under the lock, where a double tap does not. The keys go to
    // the controls, not to the screen.
    QTest::keyClick(controls, Qt::Key_Right);
    EXPECT_TRUE(settledNear(40'000)) << screen->positionMs();
    QTest::keyClick(controls, Qt::Key_Left);
    EXPECT_TRUE(settledNear(30'000)) << screen->positionMs();
    // A held key's repeats and other keys are left alone.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    // The last constructor argument marks the event as an auto-repeat. Were it acted on, the
    // position would go to 40'000, far outside the 600 ms tolerance.
    QApplication::sendEvent(controls, &repeat);
    QTest::keyClick(controls, Qt::Key_Up);
    spin(500ms);
    EXPECT_TRUE(settledNear(30'000)) << screen->positionMs();

    QTest::mouseClick(controls->unlockButton(), Qt::LeftButton);
    EXPECT_FALSE(screen->isLocked());
    EXPECT_TRUE(controls->topBar()->isVisible());
    EXPECT_TRUE(controls->bottomControls()->isVisible());
}

TEST_F(Controls, ControlsHideByThemselvesOnlyWhilePlaying) {
    pausedAt(20'000);
    // More than twice the 600 ms auto-hide time, so a timer running while paused would have hidden
    // them.
    spin(1500ms);
    EXPECT_TRUE(screen->showsControls());  // paused: they stay
    // The remaining time as the bottom bar shows it, and the slider in milliseconds.
    screen->seekTo(56'000);
    ASSERT_TRUE(settledNear(56'000));
    // 56 s into the 60 s clip leaves 4 s, written in the same form as 4'000 ms in the format test
    // above.
    EXPECT_EQ(screen->controls()->remainingLabel()->text(), "- 00:04");
    EXPECT_EQ(screen->controls()->positionLabel()->text(), "00:56");
    EXPECT_NEAR(screen->controls()->slider()->value(), 56'000, 600);
    EXPECT_EQ(screen->controls()->slider()->maximum(), screen->durationMs());
    // Back from the end first: playing on from 56 s, the clip would be over in 4 s, before the
    // waits below are through.
    screen->seekTo(20'000);
    ASSERT_TRUE(settledNear(20'000));

    QTest::mouseClick(screen->controls()->playPauseButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return screen->isPlaying(); }, 10s));
    screen->startAutoHideTimer();
    ASSERT_TRUE(spinUntil([&] { return !screen->showsControls(); }, 10s));
    // A tap brings them back, and they go again by themselves.
    QTest::mouseClick(screen, Qt::LeftButton, {}, at(0.5));
    // No timer is started by hand this time, so the second hiding shows that the tap itself sets
    // it going.
    ASSERT_TRUE(spinUntil([&] { return screen->showsControls(); }, 5s));
    ASSERT_TRUE(spinUntil([&] { return !screen->showsControls(); }, 10s));
}

}  // namespace
