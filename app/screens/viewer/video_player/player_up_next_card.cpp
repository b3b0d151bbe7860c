/*
 * Shows the countdown to the next episode and passes both button presses to the screen. The card
 * keeps no count of its own: the screen runs the timer and calls refresh(), which reads visibility
 * and the remaining seconds anew. Play Now calls moveToNextVideo(), as the screen's timer does
 * when the countdown runs out.
 */
#include "app/screens/viewer/video_player/player_up_next_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/viewer/video_player/player_parts.h"
#include "app/screens/viewer/video_player/video_player_screen.h"
#include "toolkit/ui/controls/progress_ring.h"

PlayerUpNextCard::PlayerUpNextCard(VideoPlayerScreen& screen, QWidget* parent)
    : QWidget(parent), screen_(screen) {
    // Without its own paintEvent(), a QWidget subclass needs this to draw the style sheet's
    // background.
    setAttribute(Qt::WA_StyledBackground);
    // The sheet's #upNext selector keeps the border and background off the child widgets.
    setObjectName(QStringLiteral("upNext"));
    setStyleSheet(QStringLiteral(
        "#upNext { background: rgba(20,20,20,230); border: 1px solid rgba(255,255,255,40);"
        " border-radius: 12px; }"));
    auto* card = new QHBoxLayout(this);
    card->setContentsMargins(14, 12, 10, 12);
    card->setSpacing(12);
    auto* ringBox = new QWidget(this);
    ringBox->setFixedSize(48, 48);
    kv::ProgressRingStyle ringStyle;
    ringStyle.color = kv::ColorRef::fixed(kPlayerRed);
    ringStyle.track = kv::ColorRef::fixed(QColor(255, 255, 255, 50));
    ringStyle.diameter = 48;
    ring_ = new kv::ProgressRing(ringStyle, ringBox);
    // Made after the ring and given the same box, so the number lies on top of it, centred.
    number_ = playerText(16, ringBox, QFont::Bold);
    number_->setAlignment(Qt::AlignCenter);
    number_->setGeometry(0, 0, 48, 48);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    auto* small = playerText(11, this, QFont::Bold, QColor(255, 255, 255, 170));
    small->setText(QStringLiteral("UP NEXT"));
    auto* next = playerText(15, this, QFont::Bold);
    next->setText(QStringLiteral("Next Episode"));
    playNow_ = new QPushButton(QStringLiteral("Play Now"), this);
    playNow_->setCursor(Qt::PointingHandCursor);
    playNow_->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: black; border: none; border-radius: 6px;"
        " padding: 6px 12px; font-weight: bold; }"));
    connect(playNow_, &QPushButton::clicked, this, [this] { screen_.moveToNextVideo(); });
    labels->addWidget(small);
    labels->addWidget(next);
    labels->addWidget(playNow_, 0, Qt::AlignLeft);
    close_ = playerIconButton(QStringLiteral("close"), 32, 20, this);
    connect(close_, &QPushButton::clicked, this, [this] { screen_.closeUpNext(); });
    card->addWidget(ringBox, 0, Qt::AlignVCenter);
    card->addLayout(labels);
    card->addWidget(close_, 0, Qt::AlignTop);
    adjustSize();
    // Hidden until refresh() finds something to show.
    hide();
}

void PlayerUpNextCard::refresh() {
    // Locked, the page holds nothing to press but the unlock button.
    setVisible(screen_.showsUpNext() && !screen_.isLocked() && !screen_.hasError());
    const int countdown = screen_.upNextCountdown();
    // Doubles, as whole-number division would give 0 for anything below a full count; at
    // kUpNextSeconds the ring is full.
    ring_->setValue(double(countdown) / double(VideoPlayerScreen::kUpNextSeconds));
    number_->setText(QString::number(countdown));
}
