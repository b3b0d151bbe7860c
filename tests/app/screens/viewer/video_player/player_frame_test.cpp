// Under a virtual X display with software OpenGL: a real frame of the test clip reaches the
// video surface through mpv's render API (its pixels are not black), and a snapshot of the
// player with its controls over that frame.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include "platform/media/video_surface.h"
#include "tests/app/screens/viewer/video_player/video_player_cloud_fixture.h"
#include "tests/support/run_task.h"

using kv::test::spin;
using kv::test::spinUntil;
using namespace std::chrono_literals;

namespace {

// The share of pixels that are clearly not black.
double litShare(const QImage& image) {
    if (image.isNull()) return 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 lit = 0;
    for (int y = 0; y < rgb.height(); y += 2)
        for (int x = 0; x < rgb.width(); x += 2)
            if (qGray(rgb.pixel(x, y)) > 40) ++lit;
    return double(lit) / (double(rgb.width() / 2) * double(rgb.height() / 2));
}

class Frame : public kv::test::VideoPlayerCloud {};

TEST_F(Frame, ARealFrameReachesTheSurface) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (xvfb-run), not "
                     << qPrintable(QGuiApplication::platformName());
    VideoPlayerScreen::defaultPlayerConfig().vo = QStringLiteral("libmpv");
    VideoPlayerScreen::defaultPlayerConfig().ao = QStringLiteral("null");
    VideoPlayerScreen::defaultTimings().autoHide = 60s;  // the snapshot shows the controls
    seed(20);
    play(movieArgs(5'000));
    ASSERT_TRUE(waitPlaying());
    auto* surface = player()->findChild<kv::media::VideoSurface*>();
    ASSERT_TRUE(surface);
    ASSERT_TRUE(spinUntil([&] { return surface->videoFramesDrawn() > 5; }, 30s));
    // Paused on a frame, so the picture and the controls hold still for the snapshot.
    player()->togglePlayPause();
    ASSERT_TRUE(spinUntil([&] { return !player()->isPlaying(); }));
    spin(500ms);
    const QImage frame = surface->grabFramebuffer();
    EXPECT_GT(litShare(frame), 0.3) << "the surface stayed black";

    if (!player()->showsControls()) player()->toggleControls();
    spin(600ms);  // the fade-in
    QDir().mkpath(QStringLiteral(KV_SNAPSHOT_DIR));
    const QString path = QStringLiteral(KV_SNAPSHOT_DIR "/video_player_frame_controls.png");
    EXPECT_TRUE(window->grab().save(path));
    frame.save(QStringLiteral(KV_SNAPSHOT_DIR "/video_player_frame_surface.png"));
}

}  // namespace
