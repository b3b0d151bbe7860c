// A viewer closes the window while a movie plays: the position the player had reached is
// on the server when the program has let the window go, though its save was still waiting
// for its pause.

#include <QJsonArray>
#include <QJsonDocument>

#include "app/models/posters/movie.h"
#include "app/screens/viewer/video_player/video_player_screen.h"
#include "tests/journeys/support/journey.h"

namespace kv::journey {

namespace {

class EndingJourney : public Journey {
protected:
    EndingJourney() { videoSeconds = 16; }
};

TEST_F(EndingJourney, ClosingTheWindowWhilePlayingKeepsThePositionOnTheServer) {
    launch();
    reachLogin();
    signIn(viewer);
    const QString title = freeTitle(QStringLiteral("movies"));
    QString movieId;
    for (const QJsonValue& record : librarySection(QStringLiteral("movies")))
        if (record[QStringLiteral("title")].toString() == title)
            movieId = record[QStringLiteral("id")].toString();
    ASSERT_FALSE(movieId.isEmpty());

    openDetails<Movie>(QStringLiteral("Movies"), title, QStringLiteral("/movie-details-screen"));
    QWidget* play = waitFor(QStringLiteral("playButton"));
    ASSERT_TRUE(play && waitUntil([&] { return play->isEnabled(); }));
    settle(500ms);
    click(play);
    waitForRoute(QStringLiteral("/video-player-screen"));
    VideoPlayerScreen* player = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            player = window()->findChild<VideoPlayerScreen*>();
            return player && player->isPlaying() && player->positionMs() >= 6000;
        },
        60s))
        << "the movie never played six seconds";
    snap(QStringLiteral("playing"));

    closeWindow();
    int status = 0;
    const QJsonObject saved = admin(
        "GET", QStringLiteral("/documents/users/%1/media_metadata/%2").arg(viewer.uid, movieId), {},
        &status);
    ASSERT_EQ(status, 200) << "no position of the movie on the server";
    EXPECT_GE(saved[QStringLiteral("data")][QStringLiteral("lastPosition")].toInteger(), 5000)
        << QJsonDocument(saved).toJson().toStdString();
}

}  // namespace

}  // namespace kv::journey
