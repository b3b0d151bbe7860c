// A series episode watched to its end without a touch: the controls hide, the up-next card
// shows over the video with its countdown, and the next episode plays.

#include "app/models/posters/series.h"
#include "app/screens/viewer/series_details/season_list.h"
#include "app/screens/viewer/video_player/player_up_next_card.h"
#include "app/screens/viewer/video_player/video_player_screen.h"
#include "tests/journeys/support/journey.h"
#include "tests/support/log_capture.h"

namespace kv::journey {

namespace {

// Plays the first listed episode of season 1 from a 16 s video and follows the player by polling
// its state: playing, a next media id known, the card up, the countdown falling, then a different
// media id. Each step depends on the route or state that the one before it waited for. The log is
// captured from the fixture's construction on, so the error check near the end covers the whole
// run.
class UpNextJourney : public Journey {
protected:
    // The card shows over the last 10 s; the controls hide after 5 s of playing.
    UpNextJourney() { videoSeconds = 16; }

    // Looked up anew on each call and null while the screen is absent or hidden, so a wait can
    // poll it before the player exists.
    [[nodiscard]] VideoPlayerScreen* player() const {
        auto* screen = window()->findChild<VideoPlayerScreen*>();
        return screen && screen->isVisible() ? screen : nullptr;
    }

    kv::test::LogCapture log;
};

// Seasons count from 0, so season 1 is index 0. The kind has to be tested too, because the
// season's own row carries the same index.
bool isFirstSeasonEpisode(const SeasonEntry& entry) {
    return entry.kind == SeasonEntry::Kind::episode && entry.seasonIndex == 0;
}

TEST_F(UpNextJourney, UpNext) {
    const QString title = freeTitle(QStringLiteral("series"));
    ASSERT_FALSE(title.isEmpty()) << "the sample catalogue has a free series";

    launch(QSize(1280, 720));
    reachLogin();
    signIn(viewer);
    openDetails<Series>(QStringLiteral("Series"), title, QStringLiteral("/series-details-screen"));

    // Season 1's episodes, opened when they are not.
    SeasonList* seasons = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        seasons = find<SeasonList>(QStringLiteral("seasonList"));
        return seasons && row<SeasonEntry>(seasons, [](const SeasonEntry& e) {
                              return e.kind == SeasonEntry::Kind::season;
                          }).isValid();
    }));
    // Episode rows may follow the season rows. Without the pause an open season could be taken for
    // a closed one and clicked.
    settle(800ms);
    if (!row<SeasonEntry>(seasons, isFirstSeasonEpisode).isValid()) {
        clickCell(seasons, row<SeasonEntry>(seasons, [](const SeasonEntry& e) {
                      return e.kind == SeasonEntry::Kind::season && e.seasonIndex == 0;
                  }));
        ASSERT_TRUE(waitUntil([&] {
            seasons = find<SeasonList>(QStringLiteral("seasonList"));
            return seasons && row<SeasonEntry>(seasons, isFirstSeasonEpisode).isValid();
        })) << "season 1 lists no episode";
    }
    settle(500ms);
    snap(QStringLiteral("episodes"));
    clickCell(seasons, row<SeasonEntry>(seasons, isFirstSeasonEpisode));
    waitForRoute(QStringLiteral("/video-player-screen"));
    ASSERT_TRUE(waitUntil(
        [&] { return player() && player()->isInitialized() && player()->isPlaying(); }, 60s));
    VideoPlayerScreen* screen = player();
    const QString first = screen->args()->mediaId;
    // Checked before the long wait for the card, so that a season with a single episode fails with
    // its own message.
    ASSERT_TRUE(waitUntil([&] { return screen->nextMediaId().has_value(); }, 10s))
        << "the season has no second episode to move on to";

    // Untouched: the controls go, the card comes over the video and counts down.
    ASSERT_TRUE(waitUntil([&] { return screen->showsUpNext() && !screen->showsControls(); }, 30s))
        << "controls shown: " << screen->showsControls() << ", card: " << screen->showsUpNext();
    PlayerUpNextCard* card = screen->upNextCard();
    settle(300ms);
    ASSERT_TRUE(card->isVisible()) << "the up-next card is hidden with the controls";
    // A visible widget can still be covered, so the window is asked what lies at the card's
    // centre. The answer may be a child of the card, hence the ancestor test.
    QWidget* onTop = window()->childAt(card->mapTo(window(), card->rect().center()));
    EXPECT_TRUE(onTop == card || card->isAncestorOf(onTop)) << "something lies over the card";
    snap(QStringLiteral("up-next"));
    const int countdown = screen->upNextCountdown();
    EXPECT_TRUE(waitUntil([&] { return screen->upNextCountdown() < countdown; }, 5s))
        << "the countdown does not run";

    // The next episode plays.
    ASSERT_TRUE(waitUntil(
        [&] {
            // The player is fetched again on each poll instead of using `screen`, which may belong
            // to the first episode only. The changed id rules out a replay of that one.
            return player() && player()->args() && player()->args()->mediaId != first &&
                   player()->isPlaying();
        },
        40s))
        << "the next episode did not start";
    EXPECT_FALSE(player()->hasError());
    EXPECT_FALSE(log.contains(QStringLiteral("Player error")))
        << log.lines().join('\n').toStdString();
    settle(500ms);
    snap(QStringLiteral("next-episode"));
    // A single Escape has to lead back to the details, even though two episodes have played.
    key(Qt::Key_Escape);
    waitForRoute(QStringLiteral("/series-details-screen"));
}

}  // namespace

}  // namespace kv::journey
