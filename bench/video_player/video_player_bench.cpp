// From the Play press on a movie's details screen to the first video frame drawn, on
// loopback: the press (the details screen signs, or finds the URL signed ahead, and pushes
// the player) until the render-API surface has drawn a decoded frame, with the URL signed
// ahead and not. Each step of the way is stamped, so the figures show where the time goes;
// min/median/max over the presses, the median printed beside the goal.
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
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/screens/viewer/movie_details/movie_details_screen.h"
#include "app/widgets/details/details_page.h"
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

struct Figures {
    qint64 min = -1, median = -1, max = -1;
};

Figures figures(std::vector<qint64> values) {
    std::erase(values, -1);
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// Milliseconds from the press to each step of the way, -1 for a step not reached.
struct Press {
    qint64 pushed = -1;     // the player is on top
    qint64 signedUrl = -1;  // its flow holds the URL
    qint64 loaded = -1;     // mpv loaded the file
    qint64 playing = -1;    // the flow asked to play
    qint64 frame = -1;      // the surface drew a decoded frame (or, without GL, a position)
};

class PlayToFrame : public kv::test::VideoPlayerCloud {
protected:
    // One press of Play on the movie's details screen, then back to the first page.
    Press press(bool preSigned) {
        if (preSigned) {
            runTask(signing->signMovie(movieId, QString()));
        } else {
            signing->clear();
        }
        kv::detach(QStringLiteral("bench details"),
                   navigator->pushNamed(QStringLiteral("/movie-details-screen"), movieId));
        const auto button = [&]() -> kv::Button* {
            auto* details = top<MovieDetailsScreen>();
            return details && details->page() && details->canPlay() ? details->page()->playButton()
                                                                    : nullptr;
        };
        EXPECT_TRUE(spinUntil([&] { return button() && button()->isVisible(); }, 30s));
        kv::test::spin(200ms);
        Press press;
        if (!button()) return press;

        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(button(), Qt::LeftButton);
        const auto stamp = [&](qint64& at, bool reached) {
            if (at < 0 && reached) at = clock.elapsed();
        };
        spinUntil(
            [&] {
                VideoPlayerScreen* screen = player();
                if (!screen) return false;
                stamp(press.pushed, true);
                stamp(press.signedUrl, !screen->isLoading());
                stamp(press.loaded, screen->player().isLoaded());
                stamp(press.playing, screen->isInitialized());
                auto* surface = screen->findChild<kv::media::VideoSurface*>();
                stamp(press.frame, surface
                                       ? surface->videoFramesDrawn() > 0
                                       : screen->player().isLoaded() && screen->positionMs() > 0);
                return press.frame >= 0 && press.playing >= 0;
            },
            30s);
        while (screens().size() > 1) {
            const qsizetype before = screens().size();
            navigator->pop();
            EXPECT_TRUE(spinUntil([&] { return screens().size() < before; }))
                << screens().join(", ").toStdString();
        }
        kv::test::spin(300ms);
        return press;
    }
};

void print(const char* label, const std::vector<Press>& presses) {
    const auto column = [&](qint64 Press::*field) {
        std::vector<qint64> values;
        for (const Press& press : presses) values.push_back(press.*field);
        const Figures f = figures(values);
        std::printf(" %5lld/%5lld/%5lld", static_cast<long long>(f.min),
                    static_cast<long long>(f.median), static_cast<long long>(f.max));
    };
    std::printf("  %-18s", label);
    for (auto field :
         {&Press::pushed, &Press::signedUrl, &Press::loaded, &Press::playing, &Press::frame})
        column(field);
    std::printf("\n");
}

TEST_F(PlayToFrame, PreSignedAndNot) {
    const bool gl = QGuiApplication::platformName() == QLatin1String("xcb");
    VideoPlayerScreen::defaultPlayerConfig().vo =
        gl ? QStringLiteral("libmpv") : QStringLiteral("null");
    VideoPlayerScreen::defaultPlayerConfig().ao = QStringLiteral("null");
    seed(20);
    openWithAppRoutes(QStringLiteral("/profile-screen"), QSize(960, 540));
    press(true);  // warms the caches of the process, not measured
    std::vector<Press> signedAhead;
    std::vector<Press> signedInFlow;
    for (int run = 0; run < kRuns; ++run) {
        signedAhead.push_back(press(true));
        signedInFlow.push_back(press(false));
    }
    const char* to = gl ? "first video frame drawn" : "first position report (no GL)";
    std::printf("Play on the details screen -> %s, ms min/median/max of %d presses:\n", to, kRuns);
    std::printf("  %-18s %17s %17s %17s %17s %17s\n", "", "player pushed", "URL in hand",
                "file loaded", "play asked", "first frame");
    print("URL signed ahead", signedAhead);
    print("URL signed on Play", signedInFlow);
    const Figures ahead = figures([&] {
        std::vector<qint64> values;
        for (const Press& press : signedAhead) values.push_back(press.frame);
        return values;
    }());
    std::printf("  signed ahead: median %lld ms to the first frame (goal < %lld ms)\n",
                static_cast<long long>(ahead.median), static_cast<long long>(kGoalMs));
    EXPECT_GT(ahead.median, 0) << "no frame was drawn";
}

}  // namespace
