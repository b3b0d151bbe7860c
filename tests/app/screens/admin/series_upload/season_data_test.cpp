// The season and episode changes of the Seasons page: numbering that stays unique after a
// delete (each number names a video object), the reorder and its renumbering, and the
// replace/remove operations that ignore what no longer exists.

#include "app/screens/admin/series_upload/season_data.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace series_upload;

namespace {

QList<EpisodeData> episodes(int count) {
    SeasonData season;
    season.seasonNumber = 2;
    for (int i = 0; i < count; ++i) season.episodes.append(makeEpisode(season));
    return season.episodes;
}

QList<int> formerNumbers(const QList<EpisodeData>& list, const QList<EpisodeData>& before) {
    QList<int> numbers;
    for (const EpisodeData& e : list) {
        for (const EpisodeData& b : before) {
            if (b.id == e.id) numbers.append(b.episodeNumber);
        }
    }
    return numbers;
}

}  // namespace

TEST(SeasonData, NewSeasonsAndEpisodesAreNumberedAndTitled) {
    QList<SeasonData> seasons;
    for (int i = 0; i < 3; ++i) seasons.append(makeSeason(seasons));
    EXPECT_EQ(seasons[0].title, "Season 1");
    EXPECT_EQ(seasons[1].title, "Season 2");
    EXPECT_EQ(seasons[2].title, "Season 3");
    EXPECT_NE(seasons[0].id, seasons[1].id);

    const EpisodeData first = makeEpisode(seasons[1]);
    EXPECT_EQ(first.title, "Episode 1");
    EXPECT_EQ(first.episodeNumber, 1);
    EXPECT_EQ(first.seasonNumber, 2);
    EXPECT_EQ(first.duration, "00:00");
    EXPECT_FALSE(first.hasVideo());
    EXPECT_FALSE(first.progress);
}

TEST(SeasonData, NumbersStayUniqueAfterADelete) {
    // Seasons 1, 2, 3; deleting season 2 leaves a count of 2, and count + 1 = 3 would
    // send the new season's videos onto season 3's objects.
    QList<SeasonData> seasons;
    for (int i = 0; i < 3; ++i) seasons.append(makeSeason(seasons));
    ASSERT_TRUE(removeSeason(seasons, seasons[1].id));
    seasons.append(makeSeason(seasons));
    EXPECT_EQ(seasons.last().seasonNumber, 4);
    EXPECT_EQ(seasons.last().title, "Season 4");

    SeasonData& season = seasons[0];
    for (int i = 0; i < 3; ++i) season.episodes.append(makeEpisode(season));
    ASSERT_TRUE(removeEpisode(seasons, season.id, season.episodes[0].id));
    season.episodes.append(makeEpisode(season));
    QSet<int> numbers;
    for (const EpisodeData& e : season.episodes) numbers.insert(e.episodeNumber);
    EXPECT_EQ(numbers, (QSet<int>{2, 3, 4}));
    EXPECT_EQ(season.episodes.last().title, "Episode 4");

    // Deleting everything starts again from 1.
    QList<SeasonData> none;
    EXPECT_EQ(makeSeason(none).seasonNumber, 1);
}

TEST(SeasonData, ReorderTable) {
    struct Case {
        int count;
        int from;
        int to;
        QList<int> order;  // the former numbers, in the new order
    };
    const Case cases[] = {
        {3, 0, 3, {2, 3, 1}},  // first to the end
        {3, 0, 2, {2, 1, 3}},  // dropped before the third: lands at 1
        {3, 0, 1, {1, 2, 3}},  // dropped before the second: stays
        {3, 2, 0, {3, 1, 2}},  // last to the front
        {3, 1, 1, {1, 2, 3}},  // onto itself
        {4, 3, 1, {1, 4, 2, 3}}, {1, 0, 1, {1}}, {3, 5, 0, {1, 2, 3}},  // out of range: unmoved
        {3, 0, 9, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << ": " << c.from << " -> " << c.to);
        QList<EpisodeData> before = episodes(c.count);
        for (EpisodeData& e : before) e.progress = UploadProgress{0.5, 10, {}};
        const QList<EpisodeData> after = reorderEpisodes(before, c.from, c.to);
        EXPECT_EQ(formerNumbers(after, before), c.order);
        for (int i = 0; i < int(after.size()); ++i) {
            EXPECT_EQ(after[i].episodeNumber, i + 1);
            EXPECT_FALSE(after[i].progress);
            EXPECT_EQ(after[i].seasonNumber, 2);
        }
    }
}

TEST(SeasonData, ReorderKeepsTitlesDurationsAndVideos) {
    QList<EpisodeData> before = episodes(3);
    before[0].videoPath = "/media/one.mp4";
    before[0].duration = "12:34";
    const QList<EpisodeData> after = reorderEpisodes(before, 0, 3);
    EXPECT_EQ(after[2].id, before[0].id);
    EXPECT_EQ(after[2].title, "Episode 1");  // titles are not renumbered
    EXPECT_EQ(after[2].episodeNumber, 3);
    EXPECT_EQ(after[2].videoPath, "/media/one.mp4");
    EXPECT_EQ(after[2].duration, "12:34");
}

TEST(SeasonData, ChangesNamingWhatIsGoneDoNothing) {
    QList<SeasonData> seasons{makeSeason({})};
    seasons[0].episodes.append(makeEpisode(seasons[0]));
    const QList<SeasonData> before = seasons;

    SeasonData stranger = makeSeason({});
    EpisodeData ghost = makeEpisode(seasons[0]);
    EXPECT_FALSE(replaceSeason(seasons, stranger));
    EXPECT_FALSE(removeSeason(seasons, stranger.id));
    EXPECT_FALSE(replaceEpisode(seasons, seasons[0].id, ghost));
    EXPECT_FALSE(replaceEpisode(seasons, stranger.id, seasons[0].episodes[0]));
    EXPECT_FALSE(removeEpisode(seasons, stranger.id, seasons[0].episodes[0].id));
    EXPECT_FALSE(removeEpisode(seasons, seasons[0].id, ghost.id));
    EXPECT_EQ(seasons.size(), before.size());
    EXPECT_EQ(seasons[0].episodes.size(), 1);

    EpisodeData renamed = seasons[0].episodes[0];
    renamed.title = "Pilot";
    EXPECT_TRUE(replaceEpisode(seasons, seasons[0].id, renamed));
    EXPECT_EQ(seasons[0].episodes[0].title, "Pilot");
    EXPECT_EQ(totalEpisodes(seasons), 1);
}
