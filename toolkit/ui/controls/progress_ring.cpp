#include "toolkit/ui/controls/progress_ring.h"

#include <QPainter>
#include <cmath>

#include "toolkit/ui/lists/paint_cache.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

ProgressRing::ProgressRing(const ProgressRingStyle& style, QWidget* parent)
    : QWidget(parent), style_(style) {
    setFixedSize(style_.diameter, style_.diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setDuration(1400);
    animation_.setLoopCount(-1);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        phase_ = v.toReal();
        update();
    });
}

void ProgressRing::setValue(std::optional<qreal> value) {
    value_ = value;
    if (value_) {
        animation_.stop();
    } else if (isVisible()) {
        animation_.start();
    }
    update();
}

void ProgressRing::setColor(const ColorRef& color) {
    style_.color = color;
    update();
}

void ProgressRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!value_) animation_.start();
}

void ProgressRing::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    animation_.stop();
}

void ProgressRing::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = style_.strokeWidth;
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    // The track never changes: copied from an image of it, it costs the raster engine no
    // stroke on every frame of the spin (the fill of one hands its rows to a thread pool and
    // waits for it).
    const QColor track = style_.track.resolve(theme);
    PaintCache::shared().draw(
        painter, QRectF(rect()),
        PaintCache::keyOf(
            {u"progressRingTrack", QString::number(track.rgba()), PaintCache::numberKey(w)}),
        [&](QPainter& into, const QRectF& area) {
            into.setPen(QPen(track, w));
            into.drawEllipse(area.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        });
    painter.setPen(QPen(style_.color.resolve(theme), w, Qt::SolidLine, Qt::RoundCap));
    if (value_) {
        painter.drawArc(r, 90 * 16, -int(std::clamp(*value_, 0.0, 1.0) * 360 * 16));
        return;
    }
    // The arc grows and shrinks while it turns.
    const qreal sweep = 40 + 230 * (0.5 - 0.5 * std::cos(phase_ * 2 * M_PI));
    const qreal start = 90 - phase_ * 720;
    painter.drawArc(r, int(start * 16), -int(sweep * 16));
}

}  // namespace kv
