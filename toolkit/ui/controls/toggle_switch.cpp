/*
 * Draws an on/off switch from position_, a fraction that places the thumb and blends the colours.
 * A user's click starts animation_, whose ticks write position_ and request a repaint, while
 * setChecked() from code ends in checkStateSet(), which writes it at once.
 */
#include "toolkit/ui/controls/toggle_switch.h"

#include <QPainter>

#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

namespace {
// Blends alpha along with the colour channels: 1.0 to 0.5 at t = 0.5 gives 0.75.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    auto m = [&](float x, float y) { return x + (y - x) * float(t); };
    QColor c;
    c.setRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()),
              m(a.alphaF(), b.alphaF()));
    return c;
}
}  // namespace

ToggleSwitch::ToggleSwitch(const SwitchStyle& style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    animation_.setDuration(style_.durationMs);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toReal();
        update();
    });
}

void ToggleSwitch::checkStateSet() {
    // Set from code: jump, no animation.
    animation_.stop();
    position_ = isChecked() ? 1.0 : 0.0;
    update();
}

// Qt does not call checkStateSet() from within this handler, so position_ still holds the old
// place after the base call. A click in mid-slide, say at 0.4, turns back from there without a
// jump.
void ToggleSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    animation_.stop();
    animation_.setStartValue(position_);
    animation_.setEndValue(isChecked() ? 1.0 : 0.0);
    animation_.start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.38);
    const QRectF area(QPointF(0, 0), QSizeF(style_.size).boundedTo(size()));
    const qreal th = style_.trackHeight;
    // The 4 pixels free at each side take the focus ring when the thumb rests at an end.
    const QRectF track(area.left() + 4, area.center().y() - th / 2, area.width() - 8, th);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(style_.trackOff.resolve(theme), style_.trackOn.resolve(theme), position_));
    painter.drawRoundedRect(track, th / 2, th / 2);
    const qreal d = style_.thumbDiameter;
    // In the default style the left edge travels from 4 to 26, passing 15 halfway.
    const qreal x = track.left() + (track.width() - d) * position_;
    const QRectF thumb(x, area.center().y() - d / 2, d, d);
    if (hasFocus()) {
        painter.setBrush(style_.focusRing.resolve(theme));
        painter.drawEllipse(thumb.adjusted(-4, -4, 4, 4));
    }
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(thumb.translated(0, 1));
    painter.setBrush(mix(style_.thumbOff.resolve(theme), style_.thumbOn.resolve(theme), position_));
    painter.drawEllipse(thumb);
}

}  // namespace kv
