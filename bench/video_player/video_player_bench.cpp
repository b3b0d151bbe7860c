// From the Play press to the first video frame drawn, on loopback: the player pushed with a
// movie's arguments (what a details screen's Play does) until the render-API surface has
// drawn a decoded frame, with the URL signed ahead (the details screen's sign-ahead) and
// without (the flow signs it). Medians over the runs, printed beside the goal.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb video_player_bench
//
// Under the offscreen platform there is no GL: the figure is then to the first position
// report of the playing item, and says so. The local cloud is started for the run
// (tools/cloud start --test) and stopped at its end.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/async/async.h"
#include "platform/media/media_player.h"
#include "platform/media/video_surface.h"
#include "tests/app/screens/viewer/video_player/video_player_cloud_fixture.h"
#include "tests/support/run_task.h"

using kv::test::runTask;
using kv::test::spinUntil;
using namespace std::chrono_literals;

namespace {

constexpr int kRuns = 7;
constexpr qint64 kGoalMs = 500;

// The local cloud for the length of the program.
class CloudUp : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(state_.isValid());
        ASSERT_EQ(QProcess::execute(QStringLiteral(KORVANE_SOURCE_DIR "/tools/cloud"),
                                    {"start", "--state", state_.path(), "--test"}),
                  0);
        started_ = true;
        qputenv("KORVANE_CLOUD_ENV", state_.filePath(QStringLiteral("env")).toUtf8());
    }
    void TearDown() override {
        if (started_)
            QProcess::execute(QStringLiteral(KORVANE_SOURCE_DIR "/tools/cloud"),
                              {"stop", "--state", state_.path()});
    }

private:
    QTemporaryDir state_;
    bool started_ = false;
};

[[maybe_unused]] auto* const cloudUp = ::testing::AddGlobalTestEnvironment(new CloudUp);

qint64 median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

class PlayToFrame : public kv::test::VideoPlayerCloud {
protected:
    // One press: push, wait for the first frame, leave. Milliseconds to the frame.
    qint64 press(bool preSigned) {
        if (preSigned) {
            runTask(signing->signMovie(movieId, QString()));
        } else {
            signing->clear();
        }
        QElapsedTimer clock;
        clock.start();
        kv::detach(QStringLiteral("bench push"),
                   navigator->pushNamed(QStringLiteral("/video-player-screen"),
                                        QVariant::fromValue(movieArgs())));
        const bool drawn = spinUntil(
            [&] {
                VideoPlayerScreen* screen = player();
                if (!screen) return false;
                if (auto* surface = screen->findChild<kv::media::VideoSurface*>())
                    return surface->videoFramesDrawn() > 0;
                return screen->player().isLoaded() && screen->positionMs() > 0;
            },
            30s);
        const qint64 elapsed = clock.elapsed();
        navigator->pop();
        EXPECT_TRUE(spinUntil([&] { return screens().size() == 1; }));
        kv::test::spin(300ms);
        return drawn ? elapsed : -1;
    }
};

TEST_F(PlayToFrame, PreSignedAndNot) {
    const bool gl = QGuiApplication::platformName() == QLatin1String("xcb");
    VideoPlayerScreen::defaultPlayerConfig().vo =
        gl ? QStringLiteral("libmpv") : QStringLiteral("null");
    VideoPlayerScreen::defaultPlayerConfig().ao = QStringLiteral("null");
    seed(20);
    openWithAppRoutes(QStringLiteral("/profile-screen"), QSize(960, 540));
    press(true);  // warms the caches of the process, not measured
    std::vector<qint64> signedAhead;
    std::vector<qint64> signedInFlow;
    for (int run = 0; run < kRuns; ++run) {
        signedAhead.push_back(press(true));
        signedInFlow.push_back(press(false));
    }
    const char* to = gl ? "first video frame drawn" : "first position report (no GL)";
    std::printf("play press -> %s, median of %d runs on loopback:\n", to, kRuns);
    std::printf("  URL signed ahead : %5lld ms   (goal < %lld ms)\n",
                static_cast<long long>(median(signedAhead)), static_cast<long long>(kGoalMs));
    std::printf("  URL signed in flow: %5lld ms\n", static_cast<long long>(median(signedInFlow)));
    EXPECT_GT(median(signedAhead), 0) << "no frame was drawn";
}

}  // namespace
