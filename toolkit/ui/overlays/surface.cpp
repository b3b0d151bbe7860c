/*
 * Draws the card behind an overlay's content and a soft shadow. The surface fills the outline that
 * shape() gives, and a caller can pass the same outline to paintSoftShadow so that both match.
 */
#include "toolkit/ui/overlays/surface.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

OverlaySurface::OverlaySurface(std::unique_ptr<QWidget> content, ColorRef background, qreal radius,
                               bool topCornersOnly, bool transparent, QWidget* parent)
    : QWidget(parent),
      background_(background),
      radius_(radius),
      topCornersOnly_(topCornersOnly),
      transparent_(transparent) {
    setObjectName(QStringLiteral("kvOverlaySurface"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout makes the content a child of this surface, which then owns it, so the unique_ptr
    // has to let go.
    layout->addWidget(content.release());
}

QPainterPath OverlaySurface::shape() const {
    QPainterPath path;
    const QRectF r = rect();
    if (!topCornersOnly_) {
        path.addRoundedRect(r, radius_, radius_);
        return path;
    }
    // Runs clockwise from the bottom left, with square bottom corners; each upper corner is the
    // control point of its curve.
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius_);
    path.quadTo(r.left(), r.top(), r.left() + radius_, r.top());
    path.lineTo(r.right() - radius_, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + radius_);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

void OverlaySurface::paintEvent(QPaintEvent*) {
    if (transparent_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape(), background_.resolve());
}

void paintSoftShadow(QPainter& painter, const QPainterPath& shape, const QColor& color,
                     int spread) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Strokes go from wide and faint to narrow and stronger, and add up near the edge. With spread
    // 8 the first is 16 wide at 1/32 of the colour's alpha, 4 pixels down; the last is 2 wide at
    // 1/4, half a pixel down.
    for (int i = spread; i > 0; --i) {
        QColor c = color;
        c.setAlphaF(color.alphaF() * float(spread - i + 1) / float(spread * spread) * 2.0f);
        painter.setPen(QPen(c, i * 2.0));
        painter.drawPath(shape.translated(0, i / 2.0));
    }
    painter.restore();
}

}  // namespace kv
