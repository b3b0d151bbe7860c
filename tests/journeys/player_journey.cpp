// The player as a viewer uses it, on a movie of the sample catalogue: the picture, Space, the
// seek bar clicked and dragged, the arrow keys after a button click, the end of the movie;
// full screen from a maximised window and back, resizes while playing, the way out; and a
// refused video: the error view, RETRY, the back arrow and Escape.

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include "app/models/posters/movie.h"
#include "app/screens/viewer/video_player/player_controls.h"
#include "app/screens/viewer/video_player/player_seek_bar.h"
#include "app/screens/viewer/video_player/player_status_views.h"
#include "app/screens/viewer/video_player/video_player_screen.h"
#include "platform/media/video_surface.h"
#include "tests/journeys/support/journey.h"
#include "tests/support/log_capture.h"
#include "toolkit/ui/controls/icon_view.h"

namespace kv::journey {

namespace {

// Long enough to click and drag through, short enough to watch to the end.
constexpr int kClipSeconds = 16;

class PlayerJourney : public Journey {
protected:
    PlayerJourney() { videoSeconds = kClipSeconds; }

    [[nodiscard]] VideoPlayerScreen* player() const {
        auto* screen = window()->findChild<VideoPlayerScreen*>();
        return screen && screen->isVisible() ? screen : nullptr;
    }
    // Waits for the player to play its item.
    VideoPlayerScreen* waitPlaying() {
        EXPECT_TRUE(waitUntil(
            [&] { return player() && player()->isInitialized() && player()->isPlaying(); }, 60s))
            << "the player never played\n"
            << log.lines().filter(QStringLiteral("Play")).join('\n').toStdString();
        return player();
    }
    // Shows the controls by a click on the picture, away from every control.
    void showControls() {
        VideoPlayerScreen* screen = player();
        ASSERT_TRUE(screen);
        if (screen->showsControls()) return;
        click(screen, QPoint(screen->width() / 5, screen->height() * 2 / 3));
        ASSERT_TRUE(waitUntil([&] { return screen->showsControls(); }, 5s));
        settle(400ms);  // faded in
    }
    bool landsNear(qint64 ms, std::chrono::milliseconds limit = 15s) {
        return waitUntil(
            [&] {
                return player() && !player()->isBuffering() &&
                       std::abs(player()->positionMs() - ms) < 700;
            },
            limit);
    }
    // The seek bar's point for `share` of the duration.
    static QPoint barPoint(PlayerSeekBar* bar, double share) {
        for (int x = 0; x < bar->width(); ++x)
            if (bar->valueAt(x) >= int(bar->maximum() * share)) return QPoint(x, bar->height() / 2);
        return QPoint(bar->width() - 1, bar->height() / 2);
    }
    [[nodiscard]] QString fullscreenIcon() const {
        auto* glyph = player()->controls()->fullscreenButton()->findChild<kv::IconView*>();
        return glyph ? glyph->icon() : QString();
    }
    // Share of the image's pixels that are pure black.
    static double blackShare(const QImage& image) {
        if (image.isNull()) return 1.0;
        qint64 black = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                if ((image.pixel(x, y) & 0xFFFFFF) == 0) ++black;
        return double(black) / double(((image.height() + 3) / 4) * ((image.width() + 3) / 4));
    }
    // Share of the pixels that differ clearly between two images of one size.
    static double differingShare(const QImage& shown, const QImage& painted) {
        const QImage a = shown.convertToFormat(QImage::Format_RGB32);
        const QImage b = painted.convertToFormat(QImage::Format_RGB32).scaled(a.size());
        if (a.isNull()) return 1.0;
        qint64 differing = 0, all = 0;
        for (int y = 0; y < a.height(); y += 4)
            for (int x = 0; x < a.width(); x += 4, ++all) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                        std::abs(qBlue(p) - qBlue(q)) >
                    60)
                    ++differing;
            }
        return double(differing) / double(all);
    }
    // The picture: drawn (not black) and moving (two looks differ).
    void expectMovingPicture(const char* when) {
        SCOPED_TRACE(when);
        auto* surface = player() ? player()->findChild<kv::media::VideoSurface*>() : nullptr;
        ASSERT_TRUE(surface && surface->isVisible());
        const QImage first = shownPixels(surface);
        settle(700ms);
        const QImage second = shownPixels(surface);
        EXPECT_LT(blackShare(second), 0.5) << "the picture is black";
        EXPECT_NE(first, second) << "the picture does not move";
    }
    void openMovie(const QString& title) {
        openDetails<Movie>(QStringLiteral("Movies"), title,
                           QStringLiteral("/movie-details-screen"));
    }
    void playFromDetails() {
        QWidget* play = waitFor(QStringLiteral("playButton"));
        ASSERT_TRUE(waitUntil([&] { return play->isEnabled(); }));
        settle(500ms);
        click(play);
        waitForRoute(QStringLiteral("/video-player-screen"));
        if (HasFailure()) {
            snap(QStringLiteral("play-failed"));
            ADD_FAILURE() << log.lines().join('\n').toStdString();
        }
    }

    kv::test::LogCapture log;
};

TEST_F(PlayerJourney, Player) {
    // A free movie of the catalogue.
    const QString title = freeTitle(QStringLiteral("movies"));
    ASSERT_FALSE(title.isEmpty()) << "the sample catalogue has a free movie";

    launch(QSize(1280, 720));
    reachLogin();
    signIn(viewer);
    openMovie(title);
    playFromDetails();
    VideoPlayerScreen* screen = waitPlaying();
    ASSERT_TRUE(screen);
    snap(QStringLiteral("playing"));
    expectMovingPicture("playing");

    // Space pauses and plays, wherever the focus is in the player.
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !screen->isPlaying(); }, 5s)) << "Space did not pause";
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return screen->isPlaying(); }, 5s)) << "Space did not play";
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !screen->isPlaying(); }, 5s));

    // The seek bar: a click at 75 % jumps there; a drag to 25 % previews, then lands there.
    showControls();
    PlayerSeekBar* bar = screen->controls()->slider();
    ASSERT_TRUE(bar->isVisible());
    const qint64 duration = screen->durationMs();
    ASSERT_GT(duration, (kClipSeconds - 1) * 1000);
    click(bar, barPoint(bar, 0.75));
    EXPECT_TRUE(landsNear(duration * 3 / 4)) << "at " << screen->positionMs();
    snap(QStringLiteral("seek-bar-clicked"));
    const QPoint handle = barPoint(bar, double(screen->positionMs()) / double(duration));
    drag(bar, handle, barPoint(bar, 0.25), 10, [&] {
        EXPECT_TRUE(std::abs(screen->positionMs() - duration * 3 / 4) < 700)
            << "a drag seeks before it is let go: at " << screen->positionMs();
        EXPECT_FALSE(screen->isBuffering());
        EXPECT_EQ(screen->controls()->positionLabel()->text(), QStringLiteral("00:04"))
            << "the drag is not previewed";
        snap(QStringLiteral("seek-bar-dragged"));
    });
    EXPECT_TRUE(landsNear(duration / 4)) << "at " << screen->positionMs();
    settle(300ms);
    EXPECT_NEAR(double(bar->value()), double(duration / 4), 700.0) << "the bar snapped back";

    // The arrow keys seek after a click on one of the player's buttons.
    QWidget* replay = screen->controls()->centreControls()->findChildren<QPushButton*>().value(0);
    ASSERT_TRUE(replay);
    click(replay);  // back 10 s: to the start
    EXPECT_TRUE(landsNear(0));
    ASSERT_TRUE(focused() && focused()->inherits("QPushButton")) << "the button took no focus";
    key(Qt::Key_Right);
    EXPECT_TRUE(landsNear(10'000)) << "Right did not seek: at " << screen->positionMs();
    key(Qt::Key_Left);
    EXPECT_TRUE(landsNear(0)) << "Left did not seek: at " << screen->positionMs();

    // Played to its end: no error, and the player leaves (the movie has no next item).
    bool errorShown = false;
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return screen->isPlaying(); }, 5s));
    screen = nullptr;
    EXPECT_TRUE(waitUntil(
        [&] {
            if (player() && player()->hasError()) errorShown = true;
            return route() == QLatin1String("/movie-details-screen");
        },
        60s))
        << "the player did not leave at the end";
    EXPECT_FALSE(errorShown) << "the end of the movie showed the error view";
    EXPECT_FALSE(log.contains(QStringLiteral("Player error")))
        << log.lines().join('\n').toStdString();
    settle(500ms);
    snap(QStringLiteral("ended"));

    // Full screen from a maximised window, and back to maximised.
    window()->showMaximized();
    ASSERT_TRUE(waitUntil([&] { return window()->isMaximized(); }, 5s));
    settle(500ms);
    playFromDetails();
    screen = waitPlaying();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(window()->isFullScreen());
    showControls();
    EXPECT_EQ(fullscreenIcon(), QStringLiteral("fullscreen_exit"));
    snap(QStringLiteral("full-screen"));
    click(screen->controls()->fullscreenButton());
    ASSERT_TRUE(waitUntil([&] { return !window()->isFullScreen(); }, 5s));
    EXPECT_TRUE(window()->isMaximized()) << "leaving full screen un-maximised the window";
    EXPECT_EQ(fullscreenIcon(), QStringLiteral("fullscreen"));
    click(screen->controls()->fullscreenButton());
    ASSERT_TRUE(waitUntil([&] { return window()->isFullScreen(); }, 5s));
    EXPECT_EQ(fullscreenIcon(), QStringLiteral("fullscreen_exit"));
    click(screen->controls()->fullscreenButton());
    ASSERT_TRUE(
        waitUntil([&] { return window()->isMaximized() && !window()->isFullScreen(); }, 5s));

    // Resized while playing: the picture follows each size and keeps moving.
    window()->showNormal();
    ASSERT_TRUE(waitUntil([&] { return !window()->isMaximized(); }, 5s));
    for (const QSize size : {QSize(1000, 620), QSize(1200, 700), QSize(900, 600)}) {
        key(Qt::Key_Left);  // room to go on playing
        resizeWindow(size);
        if (!screen->isPlaying()) key(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return screen->isPlaying(); }, 5s));
        auto* surface = screen->findChild<kv::media::VideoSurface*>();
        ASSERT_TRUE(surface);
        const int width = std::min(screen->width(), screen->height() * 16 / 9);
        EXPECT_NEAR(surface->width(), width, 2) << "at " << size.width() << "x" << size.height();
        expectMovingPicture("after a resize");
        snap(QStringLiteral("resized-%1").arg(size.width()));
    }

    // The back arrow: the details page whole, no picture left over it.
    showControls();
    click(screen->controls()->topBar()->findChild<QPushButton*>());
    waitForRoute(QStringLiteral("/movie-details-screen"));
    settle(800ms);
    EXPECT_FALSE(window()->findChild<kv::media::VideoSurface*>())
        << "the video surface outlived the player";
    QWidget* details = waitFor(QStringLiteral("detailsScroll"));
    ASSERT_TRUE(details && details->isVisible());
    EXPECT_LT(differingShare(shownPixels(details), details->grab().toImage()), 0.1)
        << "the display does not show the details page";
    snap(QStringLiteral("back-on-details"));

    // A refused video: the error view without the controls through it; RETRY fails again;
    // Escape leaves; the back arrow leaves.
    admin("POST", QStringLiteral("/faults"),
          {{"path", "/file/korvane-private/*"}, {"status", 403}, {"count", 10'000}});
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "back arrow");
        playFromDetails();
        ASSERT_TRUE(waitUntil([&] { return player() && player()->hasError(); }, 60s));
        screen = player();
        settle(500ms);
        snap(QStringLiteral("error-view"));
        QPushButton* retry = screen->statusViews()->retryButton();
        EXPECT_TRUE(retry->isVisible());
        EXPECT_FALSE(screen->controls()->centreControls()->isVisible())
            << "the centre controls show through the error view";
        EXPECT_FALSE(screen->controls()->bottomControls()->isVisible());
        QWidget* back = screen->controls()->topBar()->findChild<QPushButton*>();
        ASSERT_TRUE(back && back->isVisible()) << "no way back from the error view";
        if (byEscape) {
            // A refused load can clear and come back between two looks, so the new try is
            // seen in the log: the video asked for again.
            const int asked = log.count(QStringLiteral("/sign/movie for"));
            click(retry);
            EXPECT_TRUE(waitUntil(
                [&] { return log.count(QStringLiteral("/sign/movie for")) > asked; }, 10s))
                << "RETRY did not try again";
            ASSERT_TRUE(waitUntil([&] { return screen->hasError(); }, 60s));
            // A click on the picture leaves the way back in place.
            click(screen, QPoint(screen->width() / 5, screen->height() * 2 / 3));
            settle(600ms);
            EXPECT_TRUE(back->isVisible());
            key(Qt::Key_Escape);
        } else {
            click(back);
        }
        waitForRoute(QStringLiteral("/movie-details-screen"));
        settle(500ms);
    }
    admin("DELETE", QStringLiteral("/faults"));
    snap(QStringLiteral("left-the-error"));
}

}  // namespace

}  // namespace kv::journey
