/*
 * Builds the world a player test runs in, then drives the screen through it. SetUp signs up a
 * premium user and connects the signing service; seed() fills the backend with clips, syncs them
 * into the providers and keeps their ids; the argument builders turn those ids into player
 * arguments; play() pushes the screen. A test therefore calls seed() before it builds arguments,
 * and changes the shared default timings or player configuration before play(). The admin calls
 * reach the backend directly, both to prepare it and to read its request log.
 */
#include "tests/app/screens/viewer/video_player/video_player_cloud_fixture.h"

#include <QDateTime>
#include <QJsonObject>

#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/posters/series_provider.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/services/sync_manager.h"
#include "platform/async/async.h"
#include "platform/media/media_player.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/navigation/route.h"

namespace kv::test {

using namespace std::chrono_literals;

// Runs in a fixed order: the defaults are saved before a test can change them, the signing service
// follows the authentication before the user signs up, and the user is synced only after the
// premium fields are written, so the provider reads them.
void VideoPlayerCloud::SetUp() {
    AuthScreenFixture::SetUp();
    if (HasFatalFailure()) return;
    savedTimings = VideoPlayerScreen::defaultTimings();
    savedConfig = VideoPlayerScreen::defaultPlayerConfig();
    signing = std::make_unique<SignService>(cloud->base.toString());
    signing->followAuthentication(cloud->auth);
    // The services hold a plain pointer, while the fixture owns the object; TearDown's order
    // depends on this.
    services().signing = signing.get();
    user = signUpUser(QStringLiteral("player"));
    // The backend signs paid titles only for a user with access: this one is premium.
    const QString expiry = QDateTime::currentDateTimeUtc().addDays(30).toString(Qt::ISODateWithMs);
    ASSERT_EQ(
        admin("PATCH", QStringLiteral("/documents/users/%1").arg(user.uid),
              {{"fields", QJsonObject{{"isPremium", QJsonObject{{"booleanValue", true}}},
                                      {"premiumExpiry", QJsonObject{{"timestampValue", expiry}}}}}})
            .status,
        200);
    ASSERT_TRUE(runTask(scope->get<UserProvider>().syncUser(user.uid)).has_value());
    runTask(scope->get<UserMediaMetadataProvider>().init(user.uid));
}

// The window goes first, taking the player with it, then the base fixture, and only then the
// signing service that both could still reach through the plain pointer. The defaults are static
// and outlive the test, so they are restored for the next one.
void VideoPlayerCloud::TearDown() {
    window.reset();
    AuthScreenFixture::TearDown();
    signing.reset();
    VideoPlayerScreen::defaultTimings() = savedTimings;
    VideoPlayerScreen::defaultPlayerConfig() = savedConfig;
}

void VideoPlayerCloud::seed(int seconds, int episodes) {
    const QJsonObject catalogue{{"movies", 2},
                                {"series", 1},
                                {"collections", 1},
                                {"moviesPerCollection", 2},
                                {"seasonsPerSeries", QJsonArray{1, 1}},
                                {"episodesPerSeason", QJsonArray{episodes, episodes}},
                                {"media", true},
                                {"posterLimit", 1},
                                {"videoVariants", 1},
                                {"videoSeconds", seconds}};
    const HttpResult seeded = admin("POST", "/seed", {{"catalogue", catalogue}});
    ASSERT_EQ(seeded.status, 200);

    // The sync has to finish before the providers load, because they read from the cache and not
    // from the backend.
    runTask(sync->performLibrarySync(scope->get<AppMetadataProvider>()), 60s);
    auto& movies = scope->get<MoviesProvider>();
    auto& series = scope->get<SeriesProvider>();
    runTask(movies.loadFromCache());
    series.followLibrarySync(*sync);
    runTask(series.loadFromCache());
    auto& collections = scope->get<CollectionsProvider>();
    runTask(collections.loadFromCache());
    // The exact counts checked here and below make the first() calls valid, and stop a test early
    // if the seeded catalogue is not the one asked for.
    ASSERT_EQ(collections.items().size(), 1);
    collectionId = collections.items().first().id;
    // Emptied first, so a second seed() does not append. The two lists are filled together: the
    // same index means the same movie in both.
    collectionMovieIds.clear();
    collectionVideoPaths.clear();
    for (const CollectionMovie& movie : collections.items().first().movies) {
        collectionMovieIds << movie.movieId;
        collectionVideoPaths << movie.videoPath;
    }
    ASSERT_EQ(collectionMovieIds.size(), 2);
    ASSERT_FALSE(movies.items().isEmpty());
    ASSERT_EQ(series.items().size(), 1);
    movieId = movies.items().first().id;
    season.seriesId = series.items().first().id;
    const QList<Season> seasons = runTask(series.getSeasons(season.seriesId), 30s);
    ASSERT_EQ(seasons.size(), 1);
    season.seasonId = seasons.first().id;
    QList<Episode> list = runTask(series.getEpisodes(season.seasonId), 30s);
    // Sorted here rather than relying on the order the provider returns, since episodeArgs(1) has
    // to mean the second episode.
    std::sort(list.begin(), list.end(),
              [](const Episode& a, const Episode& b) { return a.episodeNumber < b.episodeNumber; });
    season.episodeIds.clear();
    for (const Episode& episode : list) season.episodeIds << episode.id;
    ASSERT_EQ(season.episodeIds.size(), episodes);
    // Comes last, so that seeding and syncing leave nothing in the log and a test can expect exact
    // numbers of signing requests.
    clearRequests();
}

// The push is detached, not awaited, so the test goes on while the player is open. This waits only
// until the screen exists; it may still be preparing, and waitPlaying() covers the rest.
void VideoPlayerCloud::play(const VideoPlayerArgs& args) {
    openWithAppRoutes(QStringLiteral("/profile-screen"), QSize(960, 540));
    kv::detach(
        QStringLiteral("push player"),
        navigator->pushNamed(QStringLiteral("/video-player-screen"), QVariant::fromValue(args)));
    ASSERT_TRUE(spinUntil([&] { return player() != nullptr; }));
}

VideoPlayerScreen* VideoPlayerCloud::player() const {
    return top<VideoPlayerScreen>();
}

// Looks the player up anew on each poll and checks it for null first, as the screen can close
// during the wait.
bool VideoPlayerCloud::waitPlaying(std::chrono::milliseconds limit) {
    return spinUntil([&] { return player() && player()->isInitialized() && player()->isPlaying(); },
                     limit);
}

// The path is percent-encoded to travel as one query value. A reply without a "requests" array
// gives an empty one, which counts as 0 requests.
QJsonArray VideoPlayerCloud::requests(const QString& path) {
    return admin("GET", QStringLiteral("/requests?path=") +
                            QString::fromUtf8(QUrl::toPercentEncoding(path)))
        .json.value("requests")
        .toArray();
}

void VideoPlayerCloud::clearRequests() {
    admin("DELETE", "/requests");
}

VideoPlayerArgs VideoPlayerCloud::movieArgs(qint64 startMs) const {
    VideoPlayerArgs args;
    args.mediaId = movieId;
    args.title = QStringLiteral("the test film");
    args.subtitle = QStringLiteral("dj afro");
    args.startPositionMs = startMs;
    args.itemType = MediaItemType::movie;
    return args;
}

// `index` counts from 0 and the subtitle from 1: index 1 gives "Season 1 Episode 2". An index past
// the list leaves the episode part of the id empty instead of failing.
VideoPlayerArgs VideoPlayerCloud::episodeArgs(int index, qint64 startMs) const {
    VideoPlayerArgs args;
    args.mediaId = season.mediaId(index);
    args.title = QStringLiteral("the show");
    args.subtitle = QStringLiteral("Season 1 Episode %1").arg(index + 1);
    args.startPositionMs = startMs;
    args.itemType = MediaItemType::episode;
    return args;
}

}  // namespace kv::test

namespace kv::test {

// The id joins collection and movie with a colon, the form the player's queue uses for its next
// item. It needs the ids that seed() read back.
VideoPlayerArgs VideoPlayerCloud::collectionMovieArgs(int index, qint64 startMs) const {
    VideoPlayerArgs args;
    args.mediaId = collectionId + ':' + collectionMovieIds.value(index);
    args.title = QStringLiteral("the first film of the box set");
    args.startPositionMs = startMs;
    args.itemType = MediaItemType::collectionMovie;
    return args;
}

}  // namespace kv::test
