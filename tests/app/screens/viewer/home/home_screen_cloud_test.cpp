// The home screen against the Authentication emulator and devcloud: the load's order and
// log lines, a load without a user, the sign-ahead while the backend does not answer, and
// where every tap leads through the app's own route table.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include "app/constants/app_theme.h"
#include "app/providers/posters/collections_provider.h"
#include "app/providers/posters/movies_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/viewer/home/continue_watching_widget.h"
#include "app/screens/viewer/home/home_screen.h"
#include "app/screens/viewer/home/home_skeleton.h"
#include "app/screens/viewer/home/trending_carousel_widget.h"
#include "app/services/box_service.h"
#include "app/services/sign_service.h"
#include "tests/app/screens/app/auth_screen_fixture.h"
#include "tests/app/support/public_bucket.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/refresh_area.h"
#include "toolkit/ui/lists/card_strip.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::LogCapture;
using kv::test::runTask;
using kv::test::spinUntil;

namespace {

QJsonObject timestamp(const QDateTime& at) {
    return {{"timestampValue", at.toUTC().toString(Qt::ISODateWithMs)}};
}

class Home : public kv::test::AuthScreenFixture {
protected:
    void SetUp() override {
        AuthScreenFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(admin("POST", "/seed", kv::test::catalogueSeed(4, 1, 1, false)).status, 200);
        signing = std::make_unique<SignService>(cloud->base.toString());
        signing->followAuthentication(cloud->auth);
        services().signing = signing.get();
    }
    void TearDown() override {
        AuthScreenFixture::TearDown();
        signing.reset();
    }

    // A signed-in viewer whose record the user holder holds.
    kv::firebase::AuthUser viewer() {
        const kv::firebase::AuthUser user = signUpUser(QStringLiteral("home"));
        EXPECT_TRUE(runTask(scope->get<UserProvider>().syncUser(user.uid)).has_value());
        return user;
    }
    // A viewing record of `uid`, viewed `minutesAgo`.
    void viewing(const QString& uid, const QString& mediaId, const QString& kind, double progress,
                 int minutesAgo) {
        const QJsonObject fields{
            {"itemType", QJsonObject{{"stringValue", kind}}},
            {"watchProgress", QJsonObject{{"doubleValue", progress}}},
            {"lastPosition", QJsonObject{{"integerValue", "60000"}}},
            {"isDownloaded", QJsonObject{{"booleanValue", false}}},
            {"isWatchList", QJsonObject{{"booleanValue", false}}},
            {"isLiked", QJsonObject{{"booleanValue", false}}},
            {"lastViewed", timestamp(QDateTime::currentDateTime().addSecs(-60 * minutesAgo))},
        };
        ASSERT_EQ(admin("PUT",
                        QStringLiteral("/documents/users/%1/media_metadata/%2")
                            .arg(uid, QString::fromUtf8(QUrl::toPercentEncoding(mediaId))),
                        {{"fields", fields}})
                      .status,
                  200);
    }
    void openHome() { openWithAppRoutes(QStringLiteral("/home-screen"), QSize(900, 800)); }
    HomeScreen* home() const { return top<HomeScreen>(); }
    bool loaded() const { return home() && !home()->isLoading(); }
    // devcloud's log of requests under `path`.
    QJsonArray requests(const QString& path) {
        return admin("GET", QStringLiteral("/requests?path=") +
                                QString::fromUtf8(QUrl::toPercentEncoding(path)))
            .json.value("requests")
            .toArray();
    }

    std::unique_ptr<SignService> signing;
};

// The lines of `log` that hold one of `wanted`, in the order they were written.
QStringList matching(const LogCapture& log, const QStringList& wanted) {
    QStringList out;
    for (const QString& line : log.lines())
        for (const QString& text : wanted)
            if (line.contains(text)) out.append(text);
    return out;
}

TEST_F(Home, LoadsInOrderShowingTheSkeletonUntilTheRowsAreBuilt) {
    const auto user = viewer();
    viewing(user.uid, "mvX", "movie", 0.4, 5);
    viewing(user.uid, "mvY", "movie", 1.0, 3);
    LogCapture log;
    openHome();
    ASSERT_TRUE(home());
    // The first frame is the skeleton.
    EXPECT_TRUE(home()->isLoading());
    EXPECT_TRUE(home()->skeleton()->isVisible());
    EXPECT_EQ(home()->skeleton()->visibleCards(), 6);
    ASSERT_TRUE(spinUntil([&] { return loaded(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(home()->skeleton()->isVisible());
    EXPECT_TRUE(home()->refreshArea()->isVisible());
    ASSERT_TRUE(home()->rows());
    EXPECT_TRUE(home()->rows()->isVisible());

    const QStringList steps{
        "🎬 Starting to load initial content...",
        "🗂️ User metadata loaded: 2 items",
        "🗂️ User purchases loaded: 0 items",
        "🔄 Refreshing providers from cache...",
        "📊 Final content counts → Movies: 4, Series: 1, Collections: 1",
        "🏁 Finished loading initial content.",
    };
    EXPECT_EQ(matching(log, steps), steps) << log.lines().join('\n').toStdString();
    // The library sync ran before the holders were read: its manifest was asked for.
    EXPECT_FALSE(requests("/file/korvane-public/library/version.json").isEmpty());
    EXPECT_EQ(scope->get<MoviesProvider>().items().size(), 4);
}

// What a viewer sees over a catalogue with the generator's posters, at three widths and in
// both themes: the first trending card shows its poster, not a placeholder.
TEST_F(Home, SnapshotsShowThePostersAtEveryWidthInBothThemes) {
    ASSERT_EQ(admin("POST", "/seed", kv::test::catalogueSeed(8, 2, 3, true)).status, 200);
    const kv::test::PublicBucketOverride bucket(cloud->base);
    const auto user = viewer();
    // A first load syncs the catalogue; a viewing of one of its movies fills the
    // continue-watching row of the loads below.
    openHome();
    ASSERT_TRUE(spinUntil([&] { return loaded(); }, std::chrono::seconds(30)));
    ASSERT_FALSE(scope->get<MoviesProvider>().items().isEmpty());
    viewing(user.uid, scope->get<MoviesProvider>().items().first().id, "movie", 0.45, 5);
    AppTheme::install();
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    themes.setTransitionDuration(std::chrono::milliseconds(0));
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const bool dark : {false, true}) {
        themes.setMode(dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
        themes.applyNow();
        for (const QSize size : {QSize(1300, 900), QSize(800, 900), QSize(400, 860)}) {
            SCOPED_TRACE(QStringLiteral("%1 %2")
                             .arg(size.width())
                             .arg(dark ? "dark" : "light")
                             .toStdString());
            openWithAppRoutes(QStringLiteral("/home-screen"), size);
            ASSERT_TRUE(spinUntil([&] { return loaded(); }, std::chrono::seconds(30)));
            auto* trending = home()->rows()->findChild<TrendingCarouselWidget*>();
            ASSERT_TRUE(trending);
            ASSERT_GT(trending->strip()->model()->rowCount(), 0);
            // A point inside the first card's image of `strip`, found anew on every look as
            // rows come and the layout moves: the generator's posters are colour gradients; the
            // loading skeleton and the placeholder are grey.
            const auto imageShown = [&](kv::CardStrip* strip, QPoint offset) {
                const auto pixel = [&] {
                    const QRect card = strip->visualRect(strip->model()->index(0, 0));
                    const QPoint at =
                        strip->viewport()->mapTo(window.get(), card.topLeft() + offset);
                    return window->grab().toImage().pixelColor(at);
                };
                const bool shown = spinUntil([&] { return pixel().hsvSaturationF() > 0.12; },
                                             std::chrono::seconds(20));
                if (!shown) ADD_FAILURE() << "still " << pixel().name().toStdString();
                return shown;
            };
            const QRect first =
                trending->strip()->visualRect(trending->strip()->model()->index(0, 0));
            EXPECT_TRUE(
                imageShown(trending->strip(), QPoint(first.width() / 2, first.height() / 4)));
            // The viewing written above reaches the row once the user's records are fetched.
            ContinueWatchingWidget* resume = nullptr;
            ASSERT_TRUE(spinUntil(
                [&] {
                    resume = home()->rows()->findChild<ContinueWatchingWidget*>();
                    return resume && resume->isVisible();
                },
                std::chrono::seconds(20)));
            if (resume->mapTo(window.get(), QPoint(0, resume->height())).y() < window->height()) {
                EXPECT_TRUE(imageShown(resume->strip(), QPoint(20, 24)));
            }
            EXPECT_TRUE(window->grab().save(QStringLiteral("%1/home-%2-%3.png")
                                                .arg(dir)
                                                .arg(size.width())
                                                .arg(dark ? "dark" : "light")));
        }
    }
    themes.setMode(kv::ThemeMode::light);
    themes.applyNow();
}

// A step that throws ends the steps after it; the load still logs its counts and ends.
TEST_F(Home, AFailedStepIsLoggedAndTheLoadStillEnds) {
    const auto user = viewer();
    // The purchases' owner mark written as a number: reading it as a uid fails.
    runTask(BoxService(store()).put<qint64>(QString::fromLatin1(BoxService::kMetaBox),
                                            "user_purchases_owner", 7));
    LogCapture log;
    openHome();
    ASSERT_TRUE(spinUntil([&] { return loaded(); }, std::chrono::seconds(30)));
    EXPECT_EQ(matching(log, {"🎬 Starting", "🗂️ User metadata loaded", "🗂️ User purchases",
                             "🔄 Refreshing", "❌ Failed to load initial content: ", "📊 Final",
                             "🏁 Finished"}),
              (QStringList{"🎬 Starting", "🗂️ User metadata loaded",
                           "❌ Failed to load initial content: ", "📊 Final", "🏁 Finished"}))
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(home()->rows());
}

TEST_F(Home, WithoutAUserTheLoadOnlyLogsItsStartAndTheCounts) {
    signOut();
    admin("DELETE", "/requests");
    LogCapture log;
    openHome();
    ASSERT_TRUE(spinUntil([&] { return loaded(); }, std::chrono::seconds(30)));
    EXPECT_EQ(
        matching(log, {"🎬 Starting", "🗂️", "🔄 Refreshing", "❌", "📊 Final", "🏁 Finished"}),
        (QStringList{"🎬 Starting", "📊 Final", "🏁 Finished"}));
    EXPECT_TRUE(log.contains("📊 Final content counts → Movies: 0, Series: 0, Collections: 0"));
    EXPECT_TRUE(requests("/file/").isEmpty());
    EXPECT_TRUE(requests("/sign/").isEmpty());
    // Signing ahead by hand with nobody signed in asks nothing either.
    MediaMetadata movie;
    movie.id = "mvX";
    runTask(home()->preWarmSignatures({movie}));
    EXPECT_TRUE(log.contains("Sign-ahead skipped: nobody is signed in"));
    EXPECT_TRUE(requests("/sign/").isEmpty());
}

// Six unfinished titles: the five newest are taken, the series row among them is skipped and
// the episode id without a season is logged; the load ends while the backend holds every
// request. Once it answers, the season's queue stands beside the collection's.
TEST_F(Home, SignsAheadTheFiveNewestWithoutWaitingAndKeepsEachGroupsQueue) {
    for (const char* id : {"mvA", "mvB", "mvC"})
        admin(
            "PUT", QStringLiteral("/documents/movies/%1").arg(id),
            {{"data", QJsonObject{{"videoPath", QStringLiteral("videos/movies/%1.mp4").arg(id)}}}});
    for (int n : {1, 2})
        admin("PUT", QStringLiteral("/documents/episodes/ep%1").arg(n),
              {{"data",
                QJsonObject{{"seriesId", "sr1"},
                            {"seasonId", "sn1"},
                            {"episodeNumber", n},
                            {"videoPath", QStringLiteral("videos/series/ep%1.mp4").arg(n)}}}});
    admin("PUT", "/documents/posters/co1",
          {{"data",
            QJsonObject{
                {"movies",
                 QJsonArray{QJsonObject{{"movieId", "cm1"}, {"videoPath", "videos/c/1.mp4"}},
                            QJsonObject{{"movieId", "cm2"}, {"videoPath", "videos/c/2.mp4"}}}}}}});

    const auto user = viewer();
    viewing(user.uid, "mvA", "movie", 0.2, 1);
    viewing(user.uid, "sr1:sn1:ep1", "episode", 0.5, 2);
    viewing(user.uid, "sr2", "series", 0.5, 3);
    viewing(user.uid, "sr3", "episode", 0.5, 4);
    viewing(user.uid, "mvB", "movie", 0.7, 5);
    viewing(user.uid, "mvC", "movie", 0.3, 6);  // the sixth
    viewing(user.uid, "mvD", "movie", 1.0, 0);  // finished
    // The player signed a collection before: its queue must survive the season's sign-ahead.
    runTask(signing->signCollection("co1", QString(), false));
    ASSERT_EQ(signing->getNextId("cm1"), "cm2");

    signing->setRequestTimeout(std::chrono::seconds(8));
    ASSERT_EQ(admin("POST", "/faults", {{"path", "/sign/*"}, {"hang", true}, {"count", 10}}).status,
              200);
    admin("DELETE", "/requests");
    LogCapture log;
    openHome();
    ASSERT_TRUE(spinUntil([&] { return loaded(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(spinUntil([&] { return requests("/sign/").size() == 3; }));
    const QJsonArray held = requests("/sign/");
    int movies = 0;
    for (const QJsonValue& entry : held) {
        if (entry["path"].toString() == "/sign/movie") ++movies;
        EXPECT_TRUE(entry["status"].isNull()) << "answered while the backend hangs";
    }
    EXPECT_EQ(movies, 2);
    EXPECT_TRUE(
        log.contains("Silent pre-fetch failed for sr3: the episode id names no series and season"));
    // The load had ended before any signing request failed.
    ASSERT_TRUE(spinUntil([&] { return log.count("🚨 SIGN SERVICE ERROR: ") == 3; },
                          std::chrono::seconds(30)));
    const QStringList order = matching(log, {"🏁 Finished", "🚨 SIGN SERVICE ERROR"});
    EXPECT_EQ(order.first(), "🏁 Finished");

    // Answered this time: the cache fills for the five, not for the sixth.
    admin("DELETE", "/faults");
    runTask(home()->handleRefresh(), std::chrono::seconds(30));
    EXPECT_TRUE(shownBars.contains("Content updated successfully!"));
    ASSERT_TRUE(spinUntil([&] {
        return signing->cachedEntry("movie_mvA") && signing->cachedEntry("movie_mvB") &&
               signing->cachedEntry("item_ep1");
    }));
    EXPECT_FALSE(signing->cachedEntry("movie_mvC"));
    EXPECT_EQ(signing->getNextId("ep1"), "ep2");
    EXPECT_EQ(signing->getNextId("cm1"), "cm2");
}

TEST_F(Home, EachTapOpensItsRouteOnTheNavigator) {
    signOut();
    openHome();
    ASSERT_TRUE(spinUntil([&] { return loaded(); }, std::chrono::seconds(30)));
    HomeScreen* screen = home();

    Movie movie;
    movie.id = "m1";
    movie.title = "Film";
    movie.djName = "DJ Afro";
    Collection collection;
    collection.id = "c1";
    MediaViewModel episodeRow;
    episodeRow.id = "sr1:sn2:ep5";
    episodeRow.itemType = MediaItemType::episode;
    episodeRow.series = Series();
    episodeRow.series->title = "The Show";
    episodeRow.episode = Episode();
    episodeRow.episode->seasonNumber = 2;
    episodeRow.episode->episodeNumber = 5;
    episodeRow.lastPosition = 754'000;
    MediaViewModel movieRow;
    movieRow.id = "m1";
    movieRow.movie = movie;
    movieRow.lastPosition = 1'000;
    MediaViewModel collectionRow;
    collectionRow.id = "c1:m1";
    collectionRow.itemType = MediaItemType::collection;
    collectionRow.title = "Mix";

    struct Case {
        const char* name;
        std::function<void()> tap;
        QString screen;  // "" for none
        QVariant argument;
    };
    const Case cases[] = {
        {"see all trending", [&] { screen->handleSeeAllTap("trending"); }, "MoviesScreen", {}},
        {"see all new", [&] { screen->handleSeeAllTap("new"); }, "MoviesScreen", {}},
        {"see all collections",
         [&] { screen->handleSeeAllTap("collections"); },
         "CollectionsScreen",
         {}},
        {"another key", [&] { screen->handleSeeAllTap("continue"); }, "", {}},
        {"movie card", [&] { screen->handleMovieTap(movie); }, "MovieDetailsScreen", QString("m1")},
        {"collection card", [&] { screen->handleCollectionTap(collection); },
         "CollectionDetailsScreen", QString("c1")},
        {"avatar", [&] { screen->handleProfileTap(); }, "ProfileScreen", {}},
        {"search", [&] { screen->handleSearchTap(); }, "SearchScreen", {}},
        {"continue watching, episode",
         [&] { screen->handleContinueWatchingTap(episodeRow); },
         "VideoPlayerScreen",
         {}},
        {"continue watching, collection",
         [&] { screen->handleContinueWatchingTap(collectionRow); },
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.tap();
        if (c.screen.isEmpty()) {
            kv::test::spin(std::chrono::milliseconds(100));
            EXPECT_EQ(screens(), QStringList{"HomeScreen"});
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return screens().size() == 2; }));
        EXPECT_EQ(screens().last(), c.screen);
        const QVariant argument = navigator->currentRoute()->settings().arguments;
        if (c.argument.isValid()) {
            EXPECT_EQ(argument, c.argument);
        }
        if (c.screen == "VideoPlayerScreen") {
            const auto args = argument.value<VideoPlayerArgs>();
            EXPECT_EQ(args.mediaId, "sr1:sn2:ep5");
            EXPECT_EQ(args.title, "The Show");
            EXPECT_EQ(args.subtitle, "Season 2 Episode 5");
            EXPECT_EQ(args.startPositionMs, 754'000);
            EXPECT_EQ(args.itemType, MediaItemType::episode);
        }
        navigator->pop();
        ASSERT_TRUE(spinUntil([&] { return screens().size() == 1; }));
    }

    // A movie row gives the DJ name; a row of no title source gives nothing.
    const auto args = HomeScreen::playerArgsFor(movieRow);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->title, "Film");
    EXPECT_EQ(args->subtitle, "DJ Afro");
    EXPECT_EQ(args->startPositionMs, 1'000);
    EXPECT_FALSE(HomeScreen::playerArgsFor(collectionRow));
}

}  // namespace
