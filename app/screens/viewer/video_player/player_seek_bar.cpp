/*
 * Turns mouse events on the slider into previews and one final seek. A left press takes the
 * handle, and the move and release handlers act only while it is held. All three map the pointer
 * through valueAt(), so the handle's centre follows the pointer.
 */
#include "app/screens/viewer/video_player/player_seek_bar.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

PlayerSeekBar::PlayerSeekBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // Without focus the slider doesn't see the arrow keys, so they stay free for the page.
    setFocusPolicy(Qt::NoFocus);
    // The value follows the handle only when it is let go.
    setTracking(false);
}

int PlayerSeekBar::valueAt(int x) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's centre travels from half a handle inside one end to half inside the other.
    const int span = std::max(1, groove.width() - handle.width());
    // With a 210 px groove at 0 and a 10 px handle the span is 200: x = 105 gives offset 100, the
    // middle of the range.
    const int offset = std::clamp(x - groove.x() - handle.width() / 2, 0, span);
    return QStyle::sliderValueFromPosition(minimum(), maximum(), offset, span);
}

void PlayerSeekBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || maximum() <= minimum()) return event->ignore();
    setSliderDown(true);
    setSliderPosition(valueAt(event->position().toPoint().x()));
    emit previewed(sliderPosition());
    event->accept();
}

void PlayerSeekBar::mouseMoveEvent(QMouseEvent* event) {
    if (!isSliderDown()) return event->ignore();
    const int value = valueAt(event->position().toPoint().x());
    if (value != sliderPosition()) {
        setSliderPosition(value);
        emit previewed(value);
    }
    event->accept();
}

void PlayerSeekBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isSliderDown()) return event->ignore();
    setSliderPosition(valueAt(event->position().toPoint().x()));
    // With tracking off, this is what commits the position to value(), so the position must be set
    // first.
    setSliderDown(false);
    emit seekRequested(sliderPosition());
    event->accept();
}

void PlayerSeekBar::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
