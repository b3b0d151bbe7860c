#pragma once

// The player screen against the Authentication emulator and devcloud: a catalogue with
// generated clips behind signed URLs, a signed-in viewer whose viewing records the scope's
// holder keeps, and the app's own route table, the player pushed over a plain first page.

#include <QJsonArray>
#include <memory>

#include "app/models/ui/video_player_args.h"
#include "app/screens/viewer/video_player/video_player_screen.h"
#include "app/services/sign_service.h"
#include "tests/app/screens/app/auth_screen_fixture.h"

namespace kv::test {

class VideoPlayerCloud : public AuthScreenFixture {
protected:
    struct Episodes {
        QString seriesId;
        QString seasonId;
        QStringList episodeIds;  // in play order
        [[nodiscard]] QString mediaId(int index) const {
            return seriesId + ':' + seasonId + ':' + episodeIds.value(index);
        }
    };

    void SetUp() override;
    void TearDown() override;

    // Seeds two movies, one series of one season of `episodes` and one collection of both
    // movies, every clip `seconds` long, and reads the ids back through the library sync.
    void seed(int seconds, int episodes = 2);
    // Pushes the player with `args` over a first page.
    void play(const VideoPlayerArgs& args);
    [[nodiscard]] VideoPlayerScreen* player() const;
    // Waits until the player plays its item.
    bool waitPlaying(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // devcloud's log of requests under `path`.
    QJsonArray requests(const QString& path);
    void clearRequests();
    [[nodiscard]] VideoPlayerArgs movieArgs(qint64 startMs = 0) const;
    [[nodiscard]] VideoPlayerArgs episodeArgs(int index, qint64 startMs = 0) const;
    // The collection's movie at `index` (in its play order), as its details screen plays it.
    [[nodiscard]] VideoPlayerArgs collectionMovieArgs(int index, qint64 startMs = 0) const;

    std::unique_ptr<SignService> signing;
    firebase::AuthUser user;
    QString movieId;
    Episodes season;
    QString collectionId;
    QStringList collectionMovieIds;  // in play order
    QStringList collectionVideoPaths;
    VideoPlayerScreen::Timings savedTimings;
    media::PlayerConfig savedConfig;
};

}  // namespace kv::test
