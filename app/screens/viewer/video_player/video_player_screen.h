#pragma once

// The player of "/video-player-screen": plays one item of a VideoPlayerArgs from a signed
// URL, saves the viewing position every 30 s while playing and on pause, pop and dispose,
// re-signs when the object store refuses the URL, and walks the signing service's play
// queue (pre-signs the next item 30 s before the end, counts down the last 10 s, moves on,
// or closes at the end of the queue). The controls overlay is PlayerControls.
//
// Every flow takes a number; after each wait it goes on only while it is the newest flow
// and the screen is mounted, so a re-sign or a move to the next item supersedes an earlier
// flow, and a dependency change (a resize) never starts a second one.

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "app/core/screen_context.h"
#include "app/models/ui/video_player_args.h"
#include "platform/media/player_config.h"

namespace kv::media {
class MediaPlayer;
class VideoSurface;
}  // namespace kv::media
class PlayerControls;
class PlayerStatusViews;
class PlayerUpNextCard;
class QKeyEvent;

class VideoPlayerScreen : public QWidget {
    Q_OBJECT
public:
    // The screen's clocks, as the viewer sees them; tests shorten them.
    struct Timings {
        std::chrono::milliseconds heartbeat{30'000};
        std::chrono::milliseconds autoHide{5'000};
        std::chrono::milliseconds upNextTick{1'000};
        std::chrono::milliseconds gestureHide{2'000};
        // Held back before a tap counts as single; none means the platform's double-click
        // interval.
        std::optional<std::chrono::milliseconds> doubleTap{};
    };
    // Remaining whole seconds at which the next item is pre-signed and the card shows.
    static constexpr qint64 kPrefetchSeconds = 30;
    static constexpr qint64 kUpNextSeconds = 10;
    // Refusals (401/403) in a row, with no playback between them, before the error view.
    static constexpr int kMaxRefusalsInARow = 3;
    static constexpr int kSeekStepSeconds = 10;

    // What new screens use: the app's defaults until a test changes them.
    static Timings& defaultTimings();
    static kv::media::PlayerConfig& defaultPlayerConfig();

    explicit VideoPlayerScreen(QWidget* parent = nullptr);
    ~VideoPlayerScreen() override;

    // The flow: reset, sign (or take the cached URL), open, seek to the start position,
    // play. A retry signs afresh; `resumePositionMs` replaces the argument's start.
    QCoro::Task<> startPlaybackFlow(bool isRetry = false,
                                    std::optional<qint64> resumePositionMs = std::nullopt);
    // Saves the position of the current item, once it is open and its duration known.
    QCoro::Task<> syncProgressToStorage();
    void moveToNextVideo();

    // The controls' actions.
    void toggleControls();
    void showControlsNow();
    void startAutoHideTimer();
    void skip(int seconds);
    void handleDpadSeek(int seconds);
    void toggleFullscreen();
    void togglePlayPause();
    void seekTo(qint64 ms);
    void closeUpNext();
    void setLocked(bool locked);
    void retry();
    void goBack();
    // The player's keys, wherever its focus is: Left and Right seek (showing the controls),
    // Space plays and pauses, Escape leaves. False for every other key and for repeats.
    bool handleKey(const QKeyEvent& event);

    // The state, for the controls and tests.
    [[nodiscard]] const std::optional<VideoPlayerArgs>& args() const { return args_; }
    [[nodiscard]] bool isInitialized() const { return isInitialized_; }
    [[nodiscard]] bool hasError() const { return hasError_; }
    [[nodiscard]] bool isLoading() const { return isLoading_; }
    [[nodiscard]] bool showsControls() const { return showControls_; }
    [[nodiscard]] bool isFullscreen() const { return isFullscreen_; }
    [[nodiscard]] bool isPlaying() const { return isPlaying_; }
    [[nodiscard]] bool isBuffering() const { return isBuffering_; }
    [[nodiscard]] qint64 positionMs() const { return positionMs_; }
    // The position to show: where a seek under way goes, else the player's.
    [[nodiscard]] qint64 shownPositionMs() const { return seekTarget_.value_or(positionMs_); }
    [[nodiscard]] qint64 durationMs() const { return durationMs_; }
    [[nodiscard]] bool showsUpNext() const { return showUpNext_; }
    [[nodiscard]] int upNextCountdown() const { return upNextCountdown_; }
    [[nodiscard]] const std::optional<QString>& nextMediaId() const { return nextMediaId_; }
    [[nodiscard]] std::optional<double> volumeLevel() const { return volumeLevel_; }
    [[nodiscard]] std::optional<double> brightnessLevel() const { return brightnessLevel_; }
    [[nodiscard]] bool isLocked() const { return isLocked_; }
    [[nodiscard]] bool isFlowRunning() const { return flowRunning_; }
    [[nodiscard]] kv::media::MediaPlayer& player() const { return *player_; }
    [[nodiscard]] PlayerControls* controls() const { return controls_; }
    [[nodiscard]] PlayerStatusViews* statusViews() const { return status_; }
    [[nodiscard]] PlayerUpNextCard* upNextCard() const { return upNext_; }
    [[nodiscard]] const Timings& timings() const { return timings_; }

signals:
    // After every change of the state above.
    void stateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void takeArgument();
    QCoro::Task<QString> fetchSignedUrl(VideoPlayerArgs args, bool isRetry);
    std::optional<QString> nextIdOf(const VideoPlayerArgs& args) const;
    void startHeartbeat();
    QCoro::Task<> handleUrlExpiry();
    void checkPrefetchAndAutoNext(qint64 positionMs);
    QCoro::Task<> prefetchNextVideo(QString mediaId);
    void startUpNextCountdown();
    void onPlayerError(const QString& message);
    void onTap(QPoint at);
    void onDoubleTap(QPoint at);
    void onVerticalDrag(QPoint at, int dy);
    void onRouteRemoved();
    void layoutLayers();
    void changed();

    ScreenContext& app_;
    Timings timings_;
    std::unique_ptr<kv::media::MediaPlayer> player_;
    QPointer<kv::media::VideoSurface> surface_;
    PlayerControls* controls_ = nullptr;
    PlayerStatusViews* status_ = nullptr;
    PlayerUpNextCard* upNext_ = nullptr;
    QPointer<QWidget> watchedWindow_;  // whose full-screen state the button shows

    std::optional<VideoPlayerArgs> args_;
    bool argumentTaken_ = false;
    bool routeWatched_ = false;
    quint64 flow_ = 0;  // number of the newest flow
    bool flowRunning_ = false;
    int refusalsInARow_ = 0;
    std::optional<qint64> pendingResume_;  // where a re-sign under way resumes

    bool isInitialized_ = false;
    bool hasError_ = false;
    bool showControls_ = true;
    bool isFullscreen_ = false;
    bool isLoading_ = true;
    bool isPlaying_ = false;
    bool isBuffering_ = false;
    qint64 positionMs_ = 0;
    qint64 durationMs_ = 0;
    std::optional<qint64> seekTarget_;  // the newest seek, until the player is there
    quint64 seeks_ = 0;
    bool prefetchTriggered_ = false;
    bool showUpNext_ = false;
    int upNextCountdown_ = 10;
    std::optional<QString> nextMediaId_;
    std::optional<double> volumeLevel_;
    std::optional<double> brightnessLevel_;
    bool isLocked_ = false;

    QTimer heartbeatTimer_;
    QTimer autoHideTimer_;
    QTimer upNextTimer_;
    QTimer gestureHideTimer_;
    QTimer singleTapTimer_;

    // The gesture in progress.
    QPoint pressAt_;
    QPoint lastDragAt_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool doubleTapped_ = false;
};
