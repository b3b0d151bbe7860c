#include "app/screens/viewer/video_player/video_player_screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleHints>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "app/providers/user/user_media_metadata_provider.h"
#include "app/screens/viewer/video_player/player_controls.h"
#include "app/screens/viewer/video_player/player_media_ids.h"
#include "app/screens/viewer/video_player/player_status_views.h"
#include "app/screens/viewer/video_player/player_up_next_card.h"
#include "app/screens/viewer/video_player/system_ui.h"
#include "app/services/sign_service.h"
#include "app/utils/parsed_media_id.h"
#include "platform/async/async.h"
#include "platform/async/next_emission.h"
#include "platform/log/log.h"
#include "platform/media/media_player.h"
#include "platform/media/url_redaction.h"
#include "platform/media/video_surface.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"

namespace {

// Log lines and error texts never carry a signed URL's query.
void logLine(const QString& line) {
    kv::log(kv::media::withoutUrlQueries(line));
}

QString describe(std::exception_ptr error) {
    return kv::media::withoutUrlQueries(kv::describeException(error));
}

// 401 or 403 as a number of their own: a port or a path may hold those digits.
bool isRefusal(const QString& message) {
    static const QRegularExpression refusal(QStringLiteral(R"((?<!\d)40[13](?!\d))"));
    return message.contains(refusal);
}

// The save of one report; touches nothing of the screen, so it may outlive it.
QCoro::Task<> savePosition(QPointer<UserMediaMetadataProvider> holder, VideoPlayerArgs args,
                           qint64 positionMs, qint64 durationMs) {
    if (!holder) co_return;
    co_await holder->updatePlaybackPosition(args.itemType, args.mediaId, positionMs, durationMs);
}

}  // namespace

VideoPlayerScreen::Timings& VideoPlayerScreen::defaultTimings() {
    static Timings timings;
    return timings;
}

kv::media::PlayerConfig& VideoPlayerScreen::defaultPlayerConfig() {
    static kv::media::PlayerConfig config = [] {
        kv::media::PlayerConfig made;
        // The offscreen platform has neither GL nor a display: play without outputs.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            made.vo = QStringLiteral("null");
            made.ao = QStringLiteral("null");
        }
        return made;
    }();
    return config;
}

VideoPlayerScreen::VideoPlayerScreen(QWidget* parent)
    : QWidget(parent),
      app_(ScreenContext::current()),
      timings_(defaultTimings()),
      player_(std::make_unique<kv::media::MediaPlayer>(defaultPlayerConfig())) {
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setFocusPolicy(Qt::StrongFocus);

    // Without the render API's output there is nothing to draw into (null outputs).
    if (defaultPlayerConfig().vo == QLatin1String("libmpv"))
        surface_ = new kv::media::VideoSurface(*player_, this);
    status_ = new PlayerStatusViews(*this, this);
    controls_ = new PlayerControls(*this, this);
    upNext_ = new PlayerUpNextCard(*this, this);

    using kv::media::MediaPlayer;
    connect(player_.get(), &MediaPlayer::playingChanged, this, [this](bool playing) {
        isPlaying_ = playing;
        if (playing) refusalsInARow_ = 0;
        changed();
    });
    connect(player_.get(), &MediaPlayer::bufferingChanged, this, [this](bool buffering) {
        isBuffering_ = buffering;
        changed();
    });
    connect(player_.get(), &MediaPlayer::positionChanged, this, [this](qint64 ms) {
        positionMs_ = ms;
        checkPrefetchAndAutoNext(ms);
        changed();
    });
    connect(player_.get(), &MediaPlayer::durationChanged, this, [this](qint64 ms) {
        durationMs_ = ms;
        changed();
    });
    connect(player_.get(), &MediaPlayer::completedChanged, this, [this](bool completed) {
        // A flow already moving on has cleared the flag; its old item ends unheard.
        if (!completed || !isInitialized_ || !kv::Mounted::isMounted(this)) return;
        // The last report may fall short of the end; the item was played through.
        if (durationMs_ > 0) positionMs_ = durationMs_;
        moveToNextVideo();
    });
    connect(player_.get(), &MediaPlayer::errorOccurred, this, &VideoPlayerScreen::onPlayerError);
    connect(player_.get(), &MediaPlayer::warningOccurred, this,
            [](const QString& message) { logLine(QStringLiteral("Player warning: ") + message); });

    heartbeatTimer_.setInterval(timings_.heartbeat);
    connect(&heartbeatTimer_, &QTimer::timeout, this, [this] {
        if (isPlaying_) kv::detach(QStringLiteral("player heartbeat"), syncProgressToStorage());
    });
    autoHideTimer_.setSingleShot(true);
    connect(&autoHideTimer_, &QTimer::timeout, this, [this] {
        if (showControls_ && isPlaying_) toggleControls();
    });
    upNextTimer_.setInterval(timings_.upNextTick);
    connect(&upNextTimer_, &QTimer::timeout, this, [this] {
        if (!kv::Mounted::isMounted(this)) return;
        if (upNextCountdown_ > 1) {
            --upNextCountdown_;
            changed();
            return;
        }
        upNextTimer_.stop();
        moveToNextVideo();
    });
    gestureHideTimer_.setSingleShot(true);
    connect(&gestureHideTimer_, &QTimer::timeout, this, [this] {
        volumeLevel_.reset();
        brightnessLevel_.reset();
        changed();
    });
    singleTapTimer_.setSingleShot(true);
    connect(&singleTapTimer_, &QTimer::timeout, this, [this] { onTap(pressAt_); });
    changed();
}

VideoPlayerScreen::~VideoPlayerScreen() {
    // Saved without waiting: the holder lives in the scope, beyond this screen.
    kv::detach(QStringLiteral("player dispose save"), syncProgressToStorage());
    heartbeatTimer_.stop();
    autoHideTimer_.stop();
    upNextTimer_.stop();
    // The player goes before the widgets: no report reaches a half-destroyed screen.
    player_->disconnect(this);
    player_.reset();
}

void VideoPlayerScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWidget* top = window(); top != this && top != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        top->installEventFilter(this);
    }
    // The keys are the player's from the start.
    if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
    takeArgument();
}

bool VideoPlayerScreen::eventFilter(QObject* watched, QEvent* event) {
    // The window may also leave or enter full screen by itself (its manager, a shortcut).
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange &&
        watchedWindow_->isFullScreen() != isFullscreen_) {
        isFullscreen_ = watchedWindow_->isFullScreen();
        changed();
    }
    return QWidget::eventFilter(watched, event);
}

void VideoPlayerScreen::keyPressEvent(QKeyEvent* event) {
    if (handleKey(*event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool VideoPlayerScreen::handleKey(const QKeyEvent& event) {
    if (event.isAutoRepeat()) return false;
    switch (event.key()) {
        case Qt::Key_Escape:
            goBack();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (!isInitialized_ || hasError_) return false;
            handleDpadSeek(event.key() == Qt::Key_Left ? -kSeekStepSeconds : kSeekStepSeconds);
            return true;
        case Qt::Key_Space:
            if (!isInitialized_ || hasError_ || isLocked_) return false;
            togglePlayPause();
            showControlsNow();
            return true;
        default:
            return false;
    }
}

void VideoPlayerScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutLayers();
    takeArgument();
}

void VideoPlayerScreen::takeArgument() {
    kv::Route* route = kv::Route::of(this);
    if (!route) return;
    if (!routeWatched_) {
        routeWatched_ = true;
        connect(route, &kv::Route::removed, this, &VideoPlayerScreen::onRouteRemoved);
    }
    // The argument is read once: later dependency changes keep the item the queue moved to.
    if (!argumentTaken_) {
        const QVariant argument = route->settings().arguments;
        if (!argument.canConvert<VideoPlayerArgs>() ||
            argument.metaType() != QMetaType::fromType<VideoPlayerArgs>())
            return;
        argumentTaken_ = true;
        args_ = argument.value<VideoPlayerArgs>();
        changed();
    }
    if (!isInitialized_ && !hasError_ && !flowRunning_)
        kv::detach(QStringLiteral("playback flow"), startPlaybackFlow());
}

QCoro::Task<> VideoPlayerScreen::startPlaybackFlow(bool isRetry,
                                                   std::optional<qint64> resumePositionMs) {
    if (!args_) co_return;
    const quint64 flow = ++flow_;
    kv::Mounted mounted(this);
    QPointer<VideoPlayerScreen> self(this);
    const auto current = [&] { return mounted && self && flow == self->flow_; };

    flowRunning_ = true;
    hasError_ = false;
    isInitialized_ = false;
    prefetchTriggered_ = false;
    showUpNext_ = false;
    isLoading_ = true;
    upNextTimer_.stop();
    // Each item starts from nothing: no position, duration or seek of the one before.
    positionMs_ = 0;
    durationMs_ = 0;
    seekTarget_.reset();
    ++seeks_;
    const VideoPlayerArgs args = *args_;
    nextMediaId_ = nextIdOf(args);
    changed();

    std::exception_ptr failure;
    try {
        std::optional<QString> url;
        if (!isRetry) url = app_.signing().getCachedUrl(queueKeyOf(args));
        if (!url) {
            url = co_await fetchSignedUrl(args, isRetry);
            if (!current()) co_return;
        }
        isLoading_ = false;
        // The queue exists now when this item's group was signed just now.
        nextMediaId_ = nextIdOf(args);
        changed();

        // The picture needs the surface's render context, made when it first shows.
        if (surface_ && !surface_->isPrepared()) {
            co_await kv::nextEmission(surface_.data(), &kv::media::VideoSurface::prepared);
            if (!current()) co_return;
        }
        co_await player_->open(QUrl(*url));
        if (!current()) co_return;
        // A failed open has been reported: the error view or a re-sign took over.
        if (hasError_ || !player_->isLoaded()) {
            flowRunning_ = false;
            co_return;
        }
        const qint64 start = resumePositionMs.value_or(args.startPositionMs);
        if (start > 0) {
            co_await player_->seek(start);
            if (!current()) co_return;
        }
        co_await player_->play();
        if (!current()) co_return;
        if (hasError_) {
            flowRunning_ = false;
            co_return;
        }
        isInitialized_ = true;
        flowRunning_ = false;
        pendingResume_.reset();
        startAutoHideTimer();
        startHeartbeat();
        SystemUi::enterImmersive(this);
        isFullscreen_ = true;
        changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logLine(QStringLiteral("Playback flow error: ") + describe(failure));
    if (!current()) co_return;
    flowRunning_ = false;
    hasError_ = true;
    isLoading_ = false;
    showControls_ = true;
    changed();
}

QCoro::Task<QString> VideoPlayerScreen::fetchSignedUrl(VideoPlayerArgs args, bool isRetry) {
    SignService& signing = app_.signing();
    if (!isRetry)
        if (const auto cached = signing.getCachedUrl(queueKeyOf(args))) co_return *cached;
    // An empty token: the signing service takes the signed-in user's own.
    const ParsedMediaId id = ParsedMediaId::parse(args.mediaId);
    if (!id.firstId || id.firstId->isEmpty())
        throw std::invalid_argument("the media id has no first id");
    QPointer<SignService> service(&signing);
    QString first;
    switch (args.itemType) {
        case MediaItemType::series:
        case MediaItemType::season:
        case MediaItemType::episode:
            if (!id.secondId || id.secondId->isEmpty())
                throw std::invalid_argument("the media id has no second id");
            first = co_await signing.signSeries(*id.firstId, *id.secondId, QString(), isRetry);
            break;
        // A movie of a collection is signed with its collection: the series route knows
        // only seasons, and the collection's reply lists every movie of it, in play order.
        case MediaItemType::collectionMovie:
        case MediaItemType::collection:
            first = co_await signing.signCollection(*id.firstId, QString(), isRetry);
            break;
        default:
            co_return co_await signing.signMovie(*id.firstId, QString(), isRetry);
    }
    const auto item = groupItemIdOf(args);
    // A bare group id plays its first item; a named one plays itself or nothing.
    if (!item) co_return first;
    if (service)
        if (const auto own = service->getCachedUrl(*item)) co_return *own;
    throw std::runtime_error("the signed group does not list the requested item");
}

std::optional<QString> VideoPlayerScreen::nextIdOf(const VideoPlayerArgs& args) const {
    const auto next = app_.signing().getNextId(queueKeyOf(args));
    if (!next) return std::nullopt;
    return mediaIdAfter(args, *next);
}

QCoro::Task<> VideoPlayerScreen::syncProgressToStorage() {
    // Before the duration is known a report says nothing about progress.
    if (!isInitialized_ || !args_ || durationMs_ <= 0) return savePosition({}, {}, 0, 0);
    return savePosition(&app_.holder<UserMediaMetadataProvider>(), *args_, positionMs_,
                        durationMs_);
}

void VideoPlayerScreen::startHeartbeat() {
    heartbeatTimer_.start(timings_.heartbeat);
}

void VideoPlayerScreen::onPlayerError(const QString& message) {
    logLine(QStringLiteral("Player error: ") + message);
    if (!kv::Mounted::isMounted(this)) return;
    if (isRefusal(message) && ++refusalsInARow_ < kMaxRefusalsInARow) {
        kv::detach(QStringLiteral("player re-sign"), handleUrlExpiry());
        return;
    }
    ++flow_;  // a flow still waiting stops at its next step
    flowRunning_ = false;
    hasError_ = true;
    isLoading_ = false;
    // The way back stays on screen with the error.
    showControls_ = true;
    upNextTimer_.stop();
    heartbeatTimer_.stop();
    changed();
}

QCoro::Task<> VideoPlayerScreen::handleUrlExpiry() {
    // Where the viewer was: the playing position, the target of a re-sign still under way,
    // or, for an item that never played, where it was asked to start.
    const qint64 resume =
        isInitialized_ ? positionMs_ : pendingResume_.value_or(args_ ? args_->startPositionMs : 0);
    pendingResume_ = resume;
    const quint64 flow = ++flow_;  // the waiting flow, if any, gives way
    flowRunning_ = true;
    QPointer<VideoPlayerScreen> self(this);
    kv::Mounted mounted(this);
    try {
        co_await syncProgressToStorage();
    } catch (...) {
        logLine(QStringLiteral("Progress save before re-sign failed: ") +
                describe(std::current_exception()));
    }
    if (!self || !mounted || flow != flow_) co_return;
    co_await startPlaybackFlow(true, resume);
}

void VideoPlayerScreen::checkPrefetchAndAutoNext(qint64 positionMs) {
    if (durationMs_ / 1000 < kUpNextSeconds) return;
    const qint64 remaining = (durationMs_ - positionMs) / 1000;
    if (remaining <= kPrefetchSeconds && !prefetchTriggered_ && nextMediaId_) {
        prefetchTriggered_ = true;
        logLine(QStringLiteral("🚀 Triggering Prefetch for ") + *nextMediaId_);
        kv::detach(QStringLiteral("player prefetch"), prefetchNextVideo(*nextMediaId_));
    }
    if (remaining > 0 && remaining <= kUpNextSeconds && !showUpNext_ && nextMediaId_) {
        showUpNext_ = true;
        upNextCountdown_ = int(remaining);
        startUpNextCountdown();
        changed();
    } else if (remaining > kUpNextSeconds && showUpNext_) {
        showUpNext_ = false;
        upNextTimer_.stop();
        changed();
    }
}

QCoro::Task<> VideoPlayerScreen::prefetchNextVideo(QString mediaId) {
    if (!args_) co_return;
    // Signed as its own flow will sign it; a group reply that listed it already did, and
    // an item still cached needs no request.
    const VideoPlayerArgs next = args_->copyWith(mediaId);
    try {
        co_await fetchSignedUrl(next, false);
        logLine(QStringLiteral("✅ Prefetch complete for ") + mediaId);
    } catch (...) {
        logLine(QStringLiteral("⚠️ Prefetch failed: ") + describe(std::current_exception()));
    }
}

void VideoPlayerScreen::startUpNextCountdown() {
    upNextTimer_.start(timings_.upNextTick);
}

void VideoPlayerScreen::moveToNextVideo() {
    upNextTimer_.stop();
    if (!args_) return;
    // Where the item was left, saved while it is still the screen's: once the flag is
    // cleared below, neither the next item's flow nor the closing save speaks for it.
    kv::detach(QStringLiteral("player leave save"), syncProgressToStorage());
    const std::optional<QString> next = nextMediaId_ ? nextMediaId_ : nextIdOf(*args_);
    if (!next) {
        logLine(QStringLiteral("🏁 End of queue"));
        isInitialized_ = false;
        heartbeatTimer_.stop();
        if (kv::Mounted::isMounted(this)) goBack();
        return;
    }
    logLine(QStringLiteral("🎬 Moving to next: ") + *next);
    pendingResume_.reset();
    isInitialized_ = false;
    showUpNext_ = false;
    isLoading_ = true;
    args_ = args_->copyWith(*next);
    changed();
    kv::detach(QStringLiteral("playback flow"), startPlaybackFlow());
}

void VideoPlayerScreen::onRouteRemoved() {
    kv::detach(QStringLiteral("player pop save"), syncProgressToStorage());
    heartbeatTimer_.stop();
    player_->pause();
    SystemUi::enterEdgeToEdge(this);
}

void VideoPlayerScreen::retry() {
    refusalsInARow_ = 0;
    pendingResume_.reset();
    kv::detach(QStringLiteral("playback flow"), startPlaybackFlow(true));
}

void VideoPlayerScreen::goBack() {
    if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
}

// ---- the controls' actions ----

void VideoPlayerScreen::toggleControls() {
    showControls_ = !showControls_;
    if (showControls_) startAutoHideTimer();
    changed();
    if (showControls_) controls_->fadeIn();
}

void VideoPlayerScreen::showControlsNow() {
    if (!showControls_) toggleControls();
}

void VideoPlayerScreen::startAutoHideTimer() {
    autoHideTimer_.start(timings_.autoHide);
}

void VideoPlayerScreen::skip(int seconds) {
    seekTo(shownPositionMs() + qint64(seconds) * 1000);
    startAutoHideTimer();
}

void VideoPlayerScreen::handleDpadSeek(int seconds) {
    showControlsNow();
    skip(seconds);
}

void VideoPlayerScreen::seekTo(qint64 ms) {
    if (!player_->isLoaded()) return;
    const qint64 target =
        durationMs_ > 0 ? std::clamp<qint64>(ms, 0, durationMs_) : std::max<qint64>(ms, 0);
    const quint64 seek = ++seeks_;
    seekTarget_ = target;
    changed();
    QPointer<VideoPlayerScreen> self(this);
    kv::detach(QStringLiteral("player seek"),
               [](QPointer<VideoPlayerScreen> self, kv::media::MediaPlayer& player, qint64 target,
                  quint64 seek) -> QCoro::Task<> {
                   co_await player.seek(target);
                   // Shown at the target until the newest seek has landed.
                   if (!self || seek != self->seeks_) co_return;
                   self->seekTarget_.reset();
                   self->changed();
               }(self, *player_, target, seek));
}

void VideoPlayerScreen::toggleFullscreen() {
    isFullscreen_ = !isFullscreen_;
    if (isFullscreen_)
        SystemUi::enterImmersive(this);
    else
        SystemUi::enterEdgeToEdge(this);
    changed();
}

void VideoPlayerScreen::togglePlayPause() {
    if (isPlaying_)
        player_->pause();
    else
        kv::detach(QStringLiteral("player play"), player_->play());
    kv::detach(QStringLiteral("player pause save"), syncProgressToStorage());
}

void VideoPlayerScreen::closeUpNext() {
    showUpNext_ = false;
    upNextTimer_.stop();
    changed();
}

void VideoPlayerScreen::setLocked(bool locked) {
    isLocked_ = locked;
    changed();
}

// ---- gestures on the whole page ----

void VideoPlayerScreen::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    pressAt_ = lastDragAt_ = event->position().toPoint();
    event->accept();
}

void VideoPlayerScreen::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || isLocked_) return QWidget::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    if (!dragging_ && std::abs(at.y() - pressAt_.y()) < QApplication::startDragDistance()) return;
    dragging_ = true;
    onVerticalDrag(at, at.y() - lastDragAt_.y());
    lastDragAt_ = at;
    event->accept();
}

void VideoPlayerScreen::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
    } else if (doubleTapped_) {
        doubleTapped_ = false;
    } else {
        // Held back: a second tap within the interval makes it a double tap instead.
        const auto wait = timings_.doubleTap.value_or(
            std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
        singleTapTimer_.start(wait);
    }
    event->accept();
}

void VideoPlayerScreen::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    singleTapTimer_.stop();
    pressed_ = true;
    doubleTapped_ = true;
    onDoubleTap(event->position().toPoint());
    event->accept();
}

void VideoPlayerScreen::onTap(QPoint) {
    // Locked, a tap only brings the unlock button; over an error the controls stay.
    if (isLocked_ || hasError_)
        showControlsNow();
    else
        toggleControls();
}

void VideoPlayerScreen::onDoubleTap(QPoint at) {
    if (isLocked_ || width() <= 0) return;
    const double share = double(at.x()) / double(width());
    if (share < 0.4)
        skip(-kSeekStepSeconds);
    else if (share > 0.6)
        skip(kSeekStepSeconds);
}

void VideoPlayerScreen::onVerticalDrag(QPoint at, int dy) {
    // 300 px span the whole range; upwards raises.
    const double delta = double(dy) / -300.0;
    if (at.x() >= width() / 2) {
        volumeLevel_ = std::clamp(volumeLevel_.value_or(0.5) + delta, 0.0, 1.0);
        brightnessLevel_.reset();
    } else {
        brightnessLevel_ = std::clamp(brightnessLevel_.value_or(0.5) + delta, 0.0, 1.0);
        volumeLevel_.reset();
    }
    gestureHideTimer_.start(timings_.gestureHide);
    changed();
}

void VideoPlayerScreen::layoutLayers() {
    const QRect area = rect();
    if (surface_) {
        // The picture's 16:9 box, centred on the black page.
        int width = area.width();
        int height = width * 9 / 16;
        if (height > area.height()) {
            height = area.height();
            width = height * 16 / 9;
        }
        surface_->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width,
                              height);
    }
    status_->setGeometry(area);
    controls_->setGeometry(area);
    upNext_->setGeometry(controls_->upNextPlace(upNext_->sizeHint()));
}

void VideoPlayerScreen::changed() {
    status_->refresh();
    controls_->refresh();
    upNext_->refresh();
    // Above the status views the controls (over an error only their top bar, which lets the
    // rest reach RETRY), and above both the up-next card, shown or not with the controls.
    controls_->raise();
    upNext_->raise();
    emit stateChanged();
}
