// The player's playback flow against devcloud's signing routes and object store: the start
// position, the requested episode, re-signing after a refusal and its bound, the error
// view and RETRY, the queue with prefetch, up-next and the end, and leaving early.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <iostream>

#include "app/providers/user/user_media_metadata_provider.h"
#include "app/screens/viewer/video_player/player_controls.h"
#include "app/screens/viewer/video_player/player_status_views.h"
#include "app/screens/viewer/video_player/player_up_next_card.h"
#include "platform/media/media_player.h"
#include "tests/app/screens/viewer/video_player/video_player_cloud_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using kv::test::LogCapture;
using kv::test::spin;
using kv::test::spinUntil;
using namespace std::chrono_literals;

namespace {

class Player : public kv::test::VideoPlayerCloud {
protected:
    void TearDown() override {
        // No line of the whole test quotes a signed URL's query.
        for (const QString& line : log.lines())
            EXPECT_FALSE(line.contains("sig=") || line.contains("&iat=")) << line.toStdString();
        if (HasFailure()) std::cerr << log.lines().join('\n').toStdString() << '\n';
        VideoPlayerCloud::TearDown();
    }
    std::optional<MediaMetadata> saved(const QString& mediaId) {
        return scope->get<UserMediaMetadataProvider>().getById(mediaId);
    }
    int countOf(const QString& path) { return int(requests(path).size()); }
    void snapshot(const QString& name) {
        QDir().mkpath(QStringLiteral(KV_SNAPSHOT_DIR));
        // The navigator: the test window has no layout, so full screen leaves it its size.
        EXPECT_TRUE(navigator->grab().save(QStringLiteral(KV_SNAPSHOT_DIR "/") + name + ".png"));
    }

    LogCapture log;
};

TEST_F(Player, AStartAt90sSignsOnceSeeksThereAndTheHeartbeatSavesIt) {
    VideoPlayerScreen::defaultTimings().heartbeat = 1s;
    seed(120);
    play(movieArgs(90'000));
    // Dependency changes while preparing start no second flow.
    for (const QSize size : {QSize(800, 450), QSize(1000, 560)}) window->resize(size);
    EXPECT_TRUE(player()->isLoading());
    EXPECT_TRUE(player()->statusViews()->preparingView()->isVisible());
    ASSERT_TRUE(waitPlaying()) << log.lines().join('\n').toStdString();
    EXPECT_GE(player()->positionMs(), 89'000);
    EXPECT_LT(player()->positionMs(), 100'000);
    EXPECT_EQ(countOf("/sign/"), 1);
    EXPECT_EQ(countOf("/sign/movie"), 1);
    EXPECT_TRUE(player()->isFullscreen());
    EXPECT_TRUE(window->isFullScreen());
    ASSERT_TRUE(spinUntil([&] { return saved(movieId).has_value(); }, 20s));
    EXPECT_GE(saved(movieId)->lastPosition, 89'000);
    EXPECT_NEAR(saved(movieId)->watchProgress.value_or(-1), 0.75, 0.05);
    EXPECT_EQ(saved(movieId)->itemType, MediaItemType::movie);

    // Full screen off gives the window back its size; leaving saves once more.
    player()->toggleFullscreen();
    EXPECT_FALSE(window->isFullScreen());
    const qint64 before = player()->positionMs();
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return screens().size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return saved(movieId)->lastPosition >= before; }, 10s));
}

TEST_F(Player, AnEpisodeSignsItsSeasonAndPlaysTheRequestedItem) {
    seed(30, 3);
    play(episodeArgs(1));
    ASSERT_TRUE(waitPlaying()) << log.lines().join('\n').toStdString();
    EXPECT_EQ(countOf("/sign/series"), 1);
    EXPECT_EQ(countOf("/sign/"), 1);
    // The object fetched is the second episode's, never the first's.
    const QString prefix =
        QStringLiteral("/file/korvane-private/videos/series/%1/s1/").arg(season.seriesId);
    EXPECT_GT(countOf(prefix + "e2.mp4"), 0);
    EXPECT_EQ(countOf(prefix + "e1.mp4"), 0);
    // The queue was read again once it existed.
    EXPECT_EQ(player()->nextMediaId(), season.mediaId(2));
    player()->togglePlayPause();  // pausing saves
    ASSERT_TRUE(spinUntil([&] { return saved(season.mediaId(1)).has_value(); }, 10s));
    EXPECT_FALSE(saved(season.mediaId(0)).has_value());
    EXPECT_EQ(saved(season.mediaId(1))->itemType, MediaItemType::episode);
}

TEST_F(Player, AnExpiredUrlMidPlaySavesReSignsAndResumesWhereItWas) {
    // A cache well under the clip, so a far seek must go back to the object store, yet over
    // one interleaved chunk of it (below that mpv ends the file at a seek).
    VideoPlayerScreen::defaultPlayerConfig().demuxerMaxBytes = 1024 * 1024;
    seed(120);
    // Nor may the socket buffers hold the clip to its end: each download breaks off after
    // 2 MiB, so the player has to ask the store again after the expiry.
    ASSERT_EQ(admin("POST", "/faults",
                    {{"path", "/file/korvane-private/*"},
                     {"dropAfterBytes", 2 * 1024 * 1024},
                     {"count", 1000}})
                  .status,
              200);
    play(movieArgs(20'000));
    ASSERT_TRUE(waitPlaying()) << log.lines().join('\n').toStdString();
    ASSERT_EQ(admin("POST", "/signatures/expire", {}).status, 200);
    player()->seekTo(80'000);
    ASSERT_TRUE(spinUntil([&] { return log.contains("Player error: "); }, 30s));
    ASSERT_TRUE(player());
    EXPECT_TRUE(log.contains("403")) << log.lines().join('\n').toStdString();
    ASSERT_TRUE(spinUntil([&] { return countOf("/sign/movie") == 2; }, 30s));
    ASSERT_TRUE(waitPlaying()) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(player()->hasError());
    // Saved and resumed where the viewer was, not at the argument's 20 s.
    EXPECT_TRUE(spinUntil([&] { return !player() || player()->positionMs() >= 79'000; }, 10s));
    ASSERT_TRUE(player()) << log.lines().join('\n').toStdString();
    EXPECT_LT(player()->positionMs(), 95'000);
    ASSERT_TRUE(saved(movieId).has_value());
    EXPECT_NEAR(double(saved(movieId)->lastPosition), 80'000.0, 2'000.0);
    EXPECT_TRUE(log.contains("🔄 FORCE REFRESH"));
}

TEST_F(Player, ThreeRefusalsInARowShowTheErrorView) {
    seed(30);
    ASSERT_EQ(admin("POST", "/faults",
                    {{"path", "/file/korvane-private/*"}, {"status", 403}, {"count", 3}})
                  .status,
              200);
    play(movieArgs(5'000));
    ASSERT_TRUE(spinUntil([&] { return player()->hasError(); }, 60s))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count("Player error: "), 3);
    EXPECT_EQ(countOf("/sign/movie"), 3);
    spin(1s);
    EXPECT_EQ(countOf("/sign/movie"), 3);
    EXPECT_TRUE(player()->statusViews()->errorView()->isVisible());
    snapshot("video_player_error");
    // The bound is per run of refusals: RETRY starts afresh, and the store answers now.
    QTest::mouseClick(player()->statusViews()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitPlaying()) << log.lines().join('\n').toStdString();
    EXPECT_GE(player()->positionMs(), 4'000);
}

TEST_F(Player, AnotherErrorShowsTheErrorViewAndRetryStartsAtTheArgumentsStart) {
    seed(60);
    ASSERT_EQ(admin("POST", "/faults",
                    {{"path", "/file/korvane-private/*"}, {"status", 404}, {"count", 1}})
                  .status,
              200);
    play(movieArgs(20'000));
    ASSERT_TRUE(spinUntil([&] { return player()->hasError(); }, 30s));
    EXPECT_EQ(countOf("/sign/movie"), 1);  // a missing object is no expiry
    EXPECT_FALSE(player()->statusViews()->preparingView()->isVisible());
    QTest::mouseClick(player()->statusViews()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitPlaying()) << log.lines().join('\n').toStdString();
    EXPECT_EQ(countOf("/sign/movie"), 2);  // a retry signs afresh
    EXPECT_GE(player()->positionMs(), 19'000);
    EXPECT_LT(player()->positionMs(), 30'000);
}

TEST_F(Player, AFortySecondClipPrefetchesShowsUpNextThenMovesOn) {
    seed(40, 2);
    play(episodeArgs(0, 26'000));
    ASSERT_TRUE(waitPlaying()) << log.lines().join('\n').toStdString();
    int bestCountdown = 99;
    bool cardSeen = false;
    ASSERT_TRUE(spinUntil(
        [&] {
            if (player()->showsUpNext()) {
                cardSeen = true;
                bestCountdown = std::min(bestCountdown, player()->upNextCountdown());
            }
            return player()->args()->mediaId == season.mediaId(1);
        },
        60s))
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(cardSeen);
    EXPECT_LE(bestCountdown, 10);
    EXPECT_EQ(log.count("🚀 Triggering Prefetch for " + season.mediaId(1)), 1);
    EXPECT_EQ(log.count("✅ Prefetch complete for " + season.mediaId(1)), 1);
    EXPECT_EQ(log.count("🎬 Moving to next: " + season.mediaId(1)), 1);
    ASSERT_TRUE(waitPlaying());
    EXPECT_LT(player()->positionMs(), 5'000);  // the next item starts at its beginning
    EXPECT_FALSE(player()->showsUpNext());
    EXPECT_EQ(player()->args()->itemType, MediaItemType::episode);
}

TEST_F(Player, ACollectionMovieSignsItsCollectionAndTheQueueMovesToItsNextMovie) {
    seed(40);
    play(collectionMovieArgs(0, 26'000));
    ASSERT_TRUE(waitPlaying()) << log.lines().join('\n').toStdString();
    EXPECT_EQ(countOf("/sign/collection"), 1);
    EXPECT_EQ(countOf("/sign/"), 1);
    const QString store = QStringLiteral("/file/korvane-private/");
    EXPECT_GT(countOf(store + collectionVideoPaths[0]), 0);
    const QString next = collectionId + ':' + collectionMovieIds[1];
    EXPECT_EQ(player()->nextMediaId(), next);
    ASSERT_TRUE(spinUntil([&] { return player()->showsUpNext(); }, 30s))
        << log.lines().join('\n').toStdString();
    // The same card for every kind of item.
    EXPECT_TRUE(player()->upNextCard()->isVisible());
    const QStringList texts = [&] {
        QStringList all;
        for (const QLabel* label : player()->upNextCard()->findChildren<QLabel*>())
            all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains("Next Episode")) << texts.join(", ").toStdString();
    snapshot("video_player_up_next");
    ASSERT_TRUE(spinUntil([&] { return player()->args()->mediaId == next; }, 30s))
        << log.lines().join('\n').toStdString();
    ASSERT_TRUE(waitPlaying()) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count("🎬 Moving to next: " + next), 1);
    EXPECT_EQ(log.count("✅ Prefetch complete for " + next), 1);
    // The collection's reply signed both movies: the second plays without a new request.
    EXPECT_EQ(countOf("/sign/"), 1);
    EXPECT_GT(countOf(store + collectionVideoPaths[1]), 0);
    EXPECT_EQ(player()->args()->itemType, MediaItemType::collectionMovie);
    EXPECT_LT(player()->positionMs(), 5'000);
    // The last movie of the collection ends the queue.
    EXPECT_FALSE(player()->nextMediaId());
    player()->seekTo(37'000);
    ASSERT_TRUE(spinUntil([&] { return screens().size() == 1; }, 30s))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count("🏁 End of queue"), 1);
    // The last movie is kept as finished: played to its end, no resume point.
    ASSERT_TRUE(spinUntil([&] { return saved(next).has_value(); }, 10s));
    EXPECT_EQ(saved(next)->lastPosition, 0);
}

TEST_F(Player, AStalledStreamShowsBufferingInPlaceOfPlayPause) {
    // A cache well under the clip, so the far seek below asks the store again.
    VideoPlayerScreen::defaultPlayerConfig().demuxerMaxBytes = 1024 * 1024;
    VideoPlayerScreen::defaultTimings().autoHide = 60s;
    seed(120);
    play(movieArgs(20'000));
    ASSERT_TRUE(waitPlaying()) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(player()->statusViews()->bufferingView()->isVisible());
    ASSERT_EQ(
        admin("POST", "/faults", {{"path", "/file/korvane-private/*"}, {"stallMs", 4000}}).status,
        200);
    player()->seekTo(80'000);
    ASSERT_TRUE(spinUntil([&] { return player()->isBuffering(); }, 10s));
    EXPECT_TRUE(player()->statusViews()->bufferingView()->isVisible());
    if (!player()->showsControls()) player()->toggleControls();
    EXPECT_FALSE(player()->controls()->playPauseButton()->isVisible());
    spin(700ms);  // the controls' fade-in
    snapshot("video_player_buffering");
    // The store answers: playing goes on from the seek, the view goes.
    ASSERT_TRUE(spinUntil([&] { return !player()->isBuffering() && player()->isPlaying(); }, 30s));
    EXPECT_FALSE(player()->statusViews()->bufferingView()->isVisible());
    EXPECT_TRUE(player()->controls()->playPauseButton()->isVisible());
    EXPECT_GE(player()->positionMs(), 79'000);
    EXPECT_FALSE(player()->hasError());
}

TEST_F(Player, TheUpNextCardHidesOnSeekingBackAndComesBackAfterBeingClosed) {
    seed(40, 2);
    play(episodeArgs(0, 31'000));
    ASSERT_TRUE(waitPlaying()) << log.lines().join('\n').toStdString();
    ASSERT_TRUE(spinUntil([&] { return player()->showsUpNext(); }, 20s));
    EXPECT_LE(player()->upNextCountdown(), 10);
    player()->seekTo(10'000);
    ASSERT_TRUE(spinUntil([&] { return !player()->showsUpNext(); }, 10s));
    const int countdown = player()->upNextCountdown();
    spin(1500ms);
    EXPECT_EQ(player()->upNextCountdown(), countdown);  // its countdown stopped with it
    EXPECT_EQ(player()->args()->mediaId, season.mediaId(0));
    // Closed, it returns with the next position report and a countdown of its own.
    player()->seekTo(33'000);
    ASSERT_TRUE(spinUntil([&] { return player()->showsUpNext(); }, 10s));
    player()->closeUpNext();
    EXPECT_FALSE(player()->showsUpNext());
    ASSERT_TRUE(spinUntil([&] { return player()->showsUpNext(); }, 5s));
    EXPECT_EQ(log.count("🚀 Triggering Prefetch for " + season.mediaId(1)), 1);
}

TEST_F(Player, ANineSecondClipShowsNoCardAndTheEndOfTheQueueCloses) {
    seed(9, 2);
    play(episodeArgs(0));
    ASSERT_TRUE(waitPlaying()) << log.lines().join('\n').toStdString();
    bool cardSeen = false;
    ASSERT_TRUE(spinUntil(
        [&] {
            cardSeen = cardSeen || (player() && player()->showsUpNext());
            return screens().size() == 1;
        },
        60s))
        << log.lines().join('\n').toStdString();
    EXPECT_FALSE(cardSeen);
    EXPECT_FALSE(log.contains("🚀 Triggering Prefetch"));
    EXPECT_EQ(log.count("🎬 Moving to next: " + season.mediaId(1)), 1);
    EXPECT_EQ(log.count("🏁 End of queue"), 1);
    // Both items were played to their end, the last one too, though no heartbeat came in
    // their nine seconds: each is kept as finished, with no resume point short of its end.
    for (int index : {0, 1}) {
        const QString id = season.mediaId(index);
        ASSERT_TRUE(spinUntil([&] { return saved(id).has_value(); }, 10s)) << index;
        EXPECT_EQ(saved(id)->lastPosition, 0) << index;
        EXPECT_EQ(saved(id)->watchProgress.value_or(-1), 0.0) << index;
        EXPECT_EQ(saved(id)->itemType, MediaItemType::episode);
    }
}

TEST_F(Player, LeavingWhilePreparingSavesNothingAndLeavesNothingBehind) {
    seed(30);
    ASSERT_EQ(admin("POST", "/faults", {{"path", "/sign/movie"}, {"stallMs", 2000}}).status, 200);
    play(movieArgs(10'000));
    ASSERT_TRUE(player()->isLoading());
    spin(700ms);  // the preparing view's fade-in
    snapshot("video_player_preparing");
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return screens().size() == 1; }));
    // The stalled signing answers after the screen is gone; nothing acts on it.
    spin(3s);
    EXPECT_FALSE(saved(movieId).has_value());
    EXPECT_EQ(countOf("/file/korvane-private/"), 0);
}

}  // namespace
