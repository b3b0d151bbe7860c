#include "app/screens/viewer/video_player/player_controls.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/core/device_utils.h"
#include "app/screens/viewer/video_player/player_time_format.h"
#include "app/screens/viewer/video_player/video_player_screen.h"
#include "app/utils/string_casing.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/controls/progress_ring.h"

namespace {

const QColor kRed(0xE5, 0x09, 0x14);

// A round icon button; the focus ring stands in for the TV focus look.
QPushButton* iconButton(const QString& icon, int size, int iconSize, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 12px; }"
                       " QPushButton:focus { border: 3px solid #4CAF50; }"));
    auto* glyph = new kv::IconView(icon, kv::ColorRef::fixed(Qt::white), iconSize, button);
    glyph->setObjectName(QStringLiteral("icon"));
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->setGeometry((size - iconSize) / 2, (size - iconSize) / 2, iconSize, iconSize);
    return button;
}

void setButtonIcon(QPushButton* button, const QString& icon) {
    if (auto* glyph = button->findChild<kv::IconView*>(QStringLiteral("icon")))
        glyph->setIcon(icon);
}

QLabel* text(int pixels, QWidget* parent, QFont::Weight weight = QFont::Normal,
             const QColor& color = Qt::white) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

}  // namespace

PlayerControls::PlayerControls(VideoPlayerScreen& screen, QWidget* parent)
    : QWidget(parent), screen_(screen) {
    setFocusPolicy(Qt::StrongFocus);
    auto* effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    fade_ = new QPropertyAnimation(effect, "opacity", this);
    fade_->setDuration(300);
    fade_->setEasingCurve(QEasingCurve::InOutCubic);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);

    // Top bar.
    top_ = new QWidget(this);
    auto* topRow = new QHBoxLayout(top_);
    topRow->setContentsMargins(8, 8, 16, 8);
    auto* back = iconButton(QStringLiteral("arrow_back"), 48, 26, top_);
    connect(back, &QPushButton::clicked, this, [this] { screen_.goBack(); });
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = text(18, top_, QFont::Bold);
    subtitle_ = text(13, top_, QFont::Normal, QColor(255, 255, 255, 190));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    topRow->addWidget(back);
    topRow->addSpacing(8);
    topRow->addLayout(titles, 1);

    // Centre buttons.
    centre_ = new QWidget(this);
    auto* centreRow = new QHBoxLayout(centre_);
    centreRow->setSpacing(40);
    auto* replay = iconButton(QStringLiteral("replay_10"), 64, 40, centre_);
    connect(replay, &QPushButton::clicked, this,
            [this] { screen_.skip(-VideoPlayerScreen::kSeekStepSeconds); });
    playPause_ = iconButton(QStringLiteral("play_arrow"), 85, 64, centre_);
    connect(playPause_, &QPushButton::clicked, this, [this] { screen_.togglePlayPause(); });
    playPauseGap_ = new QWidget(centre_);
    playPauseGap_->setFixedSize(85, 85);
    auto* forward = iconButton(QStringLiteral("forward_10"), 64, 40, centre_);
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
    slider_ = new QSlider(Qt::Horizontal, bottom_);
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,70);"
                       " border-radius: 2px; }"
                       " QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
                       " QSlider::handle:horizontal { background: %1; width: 14px; margin: -5px 0;"
                       " border-radius: 7px; }")
            .arg(kRed.name()));
    connect(slider_, &QSlider::sliderPressed, this, [this] { sliderHeld_ = true; });
    connect(slider_, &QSlider::sliderReleased, this, [this] { sliderHeld_ = false; });
    // Every change the viewer makes seeks; changes from refresh() are not the viewer's.
    connect(slider_, &QSlider::actionTriggered, this, [this](int) {
        screen_.seekTo(slider_->sliderPosition());
        screen_.startAutoHideTimer();
    });
    connect(slider_, &QSlider::sliderMoved, this, [this](int value) { screen_.seekTo(value); });
    auto* times = new QHBoxLayout;
    position_ = text(13, bottom_);
    remaining_ = text(13, bottom_);
    lock_ = iconButton(QStringLiteral("lock"), 44, 24, bottom_);
    connect(lock_, &QPushButton::clicked, this, [this] { screen_.setLocked(true); });
    fullscreen_ = iconButton(QStringLiteral("fullscreen"), 44, 26, bottom_);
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
    unlock_ = iconButton(QStringLiteral("lock_open"), 56, 30, locked_);
    connect(unlock_, &QPushButton::clicked, this, [this] { screen_.setLocked(false); });
    auto* unlockText = text(13, locked_);
    unlockText->setText(QStringLiteral("Tap to Unlock"));
    lockedColumn->addWidget(unlock_, 0, Qt::AlignHCenter);
    lockedColumn->addWidget(unlockText, 0, Qt::AlignHCenter);

    // Up-next card.
    upNext_ = new QWidget(this);
    upNext_->setAttribute(Qt::WA_StyledBackground);
    upNext_->setObjectName(QStringLiteral("upNext"));
    upNext_->setStyleSheet(QStringLiteral(
        "#upNext { background: rgba(20,20,20,230); border: 1px solid rgba(255,255,255,40);"
        " border-radius: 12px; }"));
    auto* card = new QHBoxLayout(upNext_);
    card->setContentsMargins(14, 12, 10, 12);
    card->setSpacing(12);
    auto* ringBox = new QWidget(upNext_);
    ringBox->setFixedSize(48, 48);
    kv::ProgressRingStyle ringStyle;
    ringStyle.color = kv::ColorRef::fixed(kRed);
    ringStyle.track = kv::ColorRef::fixed(QColor(255, 255, 255, 50));
    ringStyle.diameter = 48;
    upNextRing_ = new kv::ProgressRing(ringStyle, ringBox);
    upNextNumber_ = text(16, ringBox, QFont::Bold);
    upNextNumber_->setAlignment(Qt::AlignCenter);
    upNextNumber_->setGeometry(0, 0, 48, 48);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    auto* small = text(11, upNext_, QFont::Bold, QColor(255, 255, 255, 170));
    small->setText(QStringLiteral("UP NEXT"));
    auto* next = text(15, upNext_, QFont::Bold);
    next->setText(QStringLiteral("Next Episode"));
    playNow_ = new QPushButton(QStringLiteral("Play Now"), upNext_);
    playNow_->setCursor(Qt::PointingHandCursor);
    playNow_->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: black; border: none; border-radius: 6px;"
        " padding: 6px 12px; font-weight: bold; }"));
    connect(playNow_, &QPushButton::clicked, this, [this] { screen_.moveToNextVideo(); });
    labels->addWidget(small);
    labels->addWidget(next);
    labels->addWidget(playNow_, 0, Qt::AlignLeft);
    closeUpNext_ = iconButton(QStringLiteral("close"), 32, 20, upNext_);
    connect(closeUpNext_, &QPushButton::clicked, this, [this] { screen_.closeUpNext(); });
    card->addWidget(ringBox, 0, Qt::AlignVCenter);
    card->addLayout(labels);
    card->addWidget(closeUpNext_, 0, Qt::AlignTop);
    upNext_->adjustSize();

    fade_->start();
}

void PlayerControls::fadeIn() {
    fade_->stop();
    fade_->start();
    setFocus(Qt::OtherFocusReason);
}

void PlayerControls::refresh() {
    const bool shown = screen_.showsControls();
    const bool wasVisible = isVisible();
    setVisible(shown);
    if (shown && !wasVisible && isVisible()) setFocus(Qt::OtherFocusReason);
    if (!shown) return;

    const bool locked = screen_.isLocked();
    const bool initialized = screen_.isInitialized();
    locked_->setVisible(locked);
    top_->setVisible(!locked);
    centre_->setVisible(!locked && initialized);
    bottom_->setVisible(!locked && initialized);
    upNext_->setVisible(!locked && screen_.showsUpNext());

    if (const auto& args = screen_.args()) {
        title_->setText(toTitleCase(args->title));
        subtitle_->setVisible(args->subtitle.has_value());
        subtitle_->setText(args->subtitle ? toTitleCase(*args->subtitle) : QString());
    } else {
        title_->clear();
        subtitle_->hide();
    }

    const bool buffering = screen_.isBuffering();
    playPause_->setVisible(!buffering);
    playPauseGap_->setVisible(buffering);
    setButtonIcon(playPause_,
                  screen_.isPlaying() ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    setButtonIcon(fullscreen_, screen_.isFullscreen() ? QStringLiteral("fullscreen_exit")
                                                      : QStringLiteral("fullscreen"));

    const qint64 duration = screen_.durationMs();
    const qint64 position = screen_.positionMs();
    if (!sliderHeld_) {
        const QSignalBlocker quiet(slider_);
        slider_->setRange(0, int(std::max<qint64>(duration, 0)));
        slider_->setValue(duration < 1 ? 0 : int(std::clamp<qint64>(position, 0, duration)));
    }
    position_->setText(formatPlayerDuration(position));
    remaining_->setText(QStringLiteral("- ") + formatPlayerDuration(duration - position));

    const int countdown = screen_.upNextCountdown();
    upNextRing_->setValue(double(countdown) / double(VideoPlayerScreen::kUpNextSeconds));
    upNextNumber_->setText(QString::number(countdown));
    layoutParts();
}

void PlayerControls::keyPressEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) return QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Left) {
        screen_.handleDpadSeek(-VideoPlayerScreen::kSeekStepSeconds);
        event->accept();
    } else if (event->key() == Qt::Key_Right) {
        screen_.handleDpadSeek(VideoPlayerScreen::kSeekStepSeconds);
        event->accept();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void PlayerControls::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 115));
}

void PlayerControls::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void PlayerControls::layoutParts() {
    const int pad = DeviceUtils::isTV() ? 48 : 0;
    const QRect area = rect().adjusted(pad, pad, -pad, -pad);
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
    const QSize card = upNext_->sizeHint();
    upNext_->setGeometry(area.right() + 1 - 16 - card.width(),
                         area.bottom() + 1 - bottomHeight - 12 - card.height(), card.width(),
                         card.height());
}
