/*
 * Builds and updates the overlay of player controls, passing button presses, slider moves and keys
 * to the screen and reading the result back from it. The constructor creates four hand-placed
 * parts: top bar, centre buttons, bottom bar and locked view. Each refresh chooses which parts
 * show, copies the screen's state into them, places them and finally settles the keyboard focus.
 * That order matters, because hiding a part can leave the focus on the overlay itself, and the
 * last step passes it on.
 */
#include "app/screens/viewer/video_player/player_controls.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/device_utils.h"
#include "app/screens/viewer/video_player/player_parts.h"
#include "app/screens/viewer/video_player/player_seek_bar.h"
#include "app/screens/viewer/video_player/player_time_format.h"
#include "app/screens/viewer/video_player/video_player_screen.h"
#include "app/utils/string_casing.h"

PlayerControls::PlayerControls(VideoPlayerScreen& screen, QWidget* parent)
    : QWidget(parent), screen_(screen) {
    // The overlay must accept focus itself, as it holds it whenever play/pause is hidden, for
    // instance while buffering or locked.
    setFocusPolicy(Qt::StrongFocus);
    auto* effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    // The animation runs only from transparent to opaque; hiding is immediate, through setVisible
    // in refresh.
    fade_ = new QPropertyAnimation(effect, "opacity", this);
    fade_->setDuration(300);
    fade_->setEasingCurve(QEasingCurve::InOutCubic);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);

    // Top bar.
    top_ = new QWidget(this);
    auto* topRow = new QHBoxLayout(top_);
    topRow->setContentsMargins(8, 8, 16, 8);
    auto* back = playerIconButton(QStringLiteral("arrow_back"), 48, 26, top_);
    connect(back, &QPushButton::clicked, this, [this] { screen_.goBack(); });
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = playerText(18, top_, QFont::Bold);
    subtitle_ = playerText(13, top_, QFont::Normal, QColor(255, 255, 255, 190));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    topRow->addWidget(back);
    topRow->addSpacing(8);
    topRow->addLayout(titles, 1);

    // Centre buttons.
    centre_ = new QWidget(this);
    auto* centreRow = new QHBoxLayout(centre_);
    centreRow->setSpacing(40);
    auto* replay = playerIconButton(QStringLiteral("replay_10"), 64, 40, centre_);
    connect(replay, &QPushButton::clicked, this,
            [this] { screen_.skip(-VideoPlayerScreen::kSeekStepSeconds); });
    playPause_ = playerIconButton(QStringLiteral("play_arrow"), 85, 64, centre_);
    connect(playPause_, &QPushButton::clicked, this, [this] { screen_.togglePlayPause(); });
    // Stands in for play/pause while buffering. With the same 85 px size it keeps the replay and
    // forward buttons from moving when the two are swapped.
    playPauseGap_ = new QWidget(centre_);
    playPauseGap_->setFixedSize(85, 85);
    auto* forward = playerIconButton(QStringLiteral("forward_10"), 64, 40, centre_);
    connect(forward, &QPushButton::clicked, this,
            [this] { screen_.skip(VideoPlayerScreen::kSeekStepSeconds); });
    centreRow->addWidget(replay);
    centreRow->addWidget(playPause_);
    centreRow->addWidget(playPauseGap_);
    centreRow->addWidget(forward);

    // Bottom bar.
    bottom_ = new QWidget(this);
    auto* bottomColumn = new QVBoxLayout(bottom_);
    bottomColumn->setContentsMargins(16, 0, 16, 12);
    slider_ = new PlayerSeekBar(bottom_);
    // One arg() call fills both %1 places, so the played part and the handle share the same red.
    slider_->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,70);"
                       " border-radius: 2px; }"
                       " QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
                       " QSlider::handle:horizontal { background: %1; width: 14px; margin: -5px 0;"
                       " border-radius: 7px; }")
            .arg(kPlayerRed.name()));
    // Held, the bar shows where it would go; let go, it seeks there once.
    connect(slider_, &PlayerSeekBar::previewed, this, [this](int value) {
        // A preview changes just the time labels; playback stays where it is until seekRequested
        // arrives. Restarting the timer on each move keeps it from running out during a long drag.
        showTimes(value);
        screen_.startAutoHideTimer();
    });
    connect(slider_, &PlayerSeekBar::seekRequested, this, [this](int value) {
        screen_.seekTo(value);
        screen_.startAutoHideTimer();
    });
    auto* times = new QHBoxLayout;
    position_ = playerText(13, bottom_);
    remaining_ = playerText(13, bottom_);
    lock_ = playerIconButton(QStringLiteral("lock"), 44, 24, bottom_);
    connect(lock_, &QPushButton::clicked, this, [this] { screen_.setLocked(true); });
    fullscreen_ = playerIconButton(QStringLiteral("fullscreen"), 44, 26, bottom_);
    connect(fullscreen_, &QPushButton::clicked, this, [this] { screen_.toggleFullscreen(); });
    times->addWidget(position_);
    times->addStretch();
    times->addWidget(remaining_);
    times->addWidget(lock_);
    times->addWidget(fullscreen_);
    bottomColumn->addWidget(slider_);
    bottomColumn->addLayout(times);

    // Locked view.
    locked_ = new QWidget(this);
    auto* lockedColumn = new QVBoxLayout(locked_);
    unlock_ = playerIconButton(QStringLiteral("lock_open"), 56, 30, locked_);
    connect(unlock_, &QPushButton::clicked, this, [this] { screen_.setLocked(false); });
    auto* unlockText = playerText(13, locked_);
    unlockText->setText(QStringLiteral("Tap to Unlock"));
    lockedColumn->addWidget(unlock_, 0, Qt::AlignHCenter);
    lockedColumn->addWidget(unlockText, 0, Qt::AlignHCenter);

    // The control buttons would take the arrows and Space for themselves.
    for (QPushButton* button : findChildren<QPushButton*>()) button->installEventFilter(this);

    fade_->start();
}

// Starting an animation that is already running does nothing, so it is stopped first to make the
// fade begin again from zero.
void PlayerControls::fadeIn() {
    fade_->stop();
    fade_->start();
    takeFocus();
}

void PlayerControls::takeFocus() {
    if (screen_.hasError()) return;  // RETRY has it
    // isVisibleTo also accounts for a hidden centre row, so the focus does not go to a button
    // inside a part that is not shown.
    if (playPause_->isVisibleTo(this))
        playPause_->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void PlayerControls::refresh() {
    const bool shown = screen_.showsControls();
    // Hidden, the overlay hands the keys to the page, which still seeks and leaves.
    if (!shown && isAncestorOf(QApplication::focusWidget()))
        parentWidget()->setFocus(Qt::OtherFocusReason);
    // Read before setVisible changes it; the focus step at the end needs to know whether the
    // overlay has just appeared.
    const bool wasVisible = isVisible();
    setVisible(shown);
    // A hidden overlay is left out of date on purpose of cost-free skipping: the refresh that
    // shows it again fills everything in.
    if (!shown) return;

    // Over the error view only the top bar shows: the way back, and what failed.
    const bool error = screen_.hasError();
    // An error overrides both the lock and the initialized state, so a locked player that fails
    // still offers the back button.
    const bool locked = screen_.isLocked() && !error;
    const bool initialized = screen_.isInitialized() && !error;
    // A part that goes away with the focus leaves it to the overlay, not to the next button
    // Qt would pick; the overlay hands it on below.
    const auto show = [this](QWidget* part, bool visible) {
        QWidget* focus = QApplication::focusWidget();
        if (!visible && focus && (part == focus || part->isAncestorOf(focus)))
            setFocus(Qt::OtherFocusReason);
        part->setVisible(visible);
    };
    // Locked shows the unlock view alone; unlocked but not yet initialized shows the top bar
    // alone; unlocked and initialized shows the top, centre and bottom parts.
    show(locked_, locked);
    show(top_, !locked);
    show(centre_, !locked && initialized);
    show(bottom_, !locked && initialized);

    if (const auto& args = screen_.args()) {
        title_->setText(toTitleCase(args->title));
        subtitle_->setVisible(args->subtitle.has_value());
        subtitle_->setText(args->subtitle ? toTitleCase(*args->subtitle) : QString());
    } else {
        title_->clear();
        subtitle_->hide();
    }

    const bool buffering = screen_.isBuffering();
    // If play/pause held the focus, it passes to the overlay here. When buffering ends, the check
    // at the end of this method finds it there and returns it to the button.
    show(playPause_, !buffering);
    playPauseGap_->setVisible(buffering);
    setPlayerButtonIcon(
        playPause_, screen_.isPlaying() ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    // What a press does: leave full screen while in it, else enter it.
    setPlayerButtonIcon(fullscreen_, screen_.isFullscreen() ? QStringLiteral("fullscreen_exit")
                                                            : QStringLiteral("fullscreen"));

    // While the handle is held, the slider and labels belong to the drag; writing the playback
    // position now would pull the handle away from the user.
    if (!slider_->isSliderDown()) {
        const qint64 duration = screen_.durationMs();
        const qint64 position = screen_.shownPositionMs();
        // Blocks the slider's signals, so an update from playback is not mistaken for a move by
        // the user.
        const QSignalBlocker quiet(slider_);
        slider_->setRange(0, int(std::max<qint64>(duration, 0)));
        // An unknown duration of 0 puts the handle at the start, and a position of 61000 in a
        // 60000 ms video is held at 60000.
        slider_->setValue(duration < 1 ? 0 : int(std::clamp<qint64>(position, 0, duration)));
        showTimes(position);
    }
    layoutParts();
    // Play/pause takes the focus when the overlay shows, and whenever it shows again after
    // the overlay (or the page) held it for a while.
    QWidget* focus = QApplication::focusWidget();
    // Focus on another button of the overlay is left alone, so a refresh during playback does not
    // pull the user back to play/pause.
    if (isVisible() && (!wasVisible || focus == this || focus == parentWidget())) takeFocus();
}

// Serves both playback and dragging: at 15000 of 60000 ms the right label shows "- " followed by
// the text for 45 seconds.
void PlayerControls::showTimes(qint64 position) {
    position_->setText(formatPlayerDuration(position));
    remaining_->setText(QStringLiteral("- ") +
                        formatPlayerDuration(screen_.durationMs() - position));
}

// QRect::right() and bottom() lie one pixel inside the edge, hence the + 1. In a 1280x720 area
// with a bottom bar 100 high, a 320x120 card lands at x 944 (1280 - 16 - 320) and y 488 (720 - 100
// - 12 - 120). The bar's size hint is used, so the result does not depend on its current geometry.
QRect PlayerControls::upNextPlace(QSize card) const {
    const QRect area = padded();
    return QRect(area.right() + 1 - 16 - card.width(),
                 area.bottom() + 1 - bottom_->sizeHint().height() - 12 - card.height(),
                 card.width(), card.height());
}

// The screen gets each key press before the focused button; a press it does not handle continues
// to the button as usual.
bool PlayerControls::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && screen_.handleKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void PlayerControls::paintEvent(QPaintEvent*) {
    // Alpha 115 of 255 is about 45 %. With an error nothing is painted, so the view beneath is not
    // dimmed.
    if (!screen_.hasError()) QPainter(this).fillRect(rect(), QColor(0, 0, 0, 115));
}

void PlayerControls::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

// On a TV the parts keep 48 px from each edge, so 1920x1080 leaves 1824x984. The dark cover still
// fills the whole widget.
QRect PlayerControls::padded() const {
    const int pad = DeviceUtils::isTV() ? 48 : 0;
    return rect().adjusted(pad, pad, -pad, -pad);
}

// No layout manager places the four parts, so this runs after each resize and after each refresh
// that shows the overlay, since texts and visible buttons change the size hints. The mask comes
// last because it copies the top bar's new geometry, and it is cleared without an error so that
// the whole overlay takes presses again.
void PlayerControls::layoutParts() {
    const QRect area = padded();
    top_->setGeometry(area.x(), area.y(), area.width(), top_->sizeHint().height());
    const QSize centre = centre_->sizeHint();
    centre_->setGeometry(area.x() + (area.width() - centre.width()) / 2,
                         area.y() + (area.height() - centre.height()) / 2, centre.width(),
                         centre.height());
    const int bottomHeight = bottom_->sizeHint().height();
    bottom_->setGeometry(area.x(), area.bottom() + 1 - bottomHeight, area.width(), bottomHeight);
    const QSize lockedSize = locked_->sizeHint();
    locked_->setGeometry(area.x() + (area.width() - lockedSize.width()) / 2,
                         area.bottom() + 1 - 30 - lockedSize.height(), lockedSize.width(),
                         lockedSize.height());
    // Over the error view the overlay is its top bar alone: a press anywhere else reaches
    // the view beneath (RETRY).
    if (screen_.hasError())
        setMask(top_->geometry());
    else
        clearMask();
}
