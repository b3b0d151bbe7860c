/*
 * Draws icons as text in the icon font, straight to a painter or into pixmaps for a QIcon.
 */
#include "toolkit/ui/theme/icons.h"

#include <QPainter>

namespace kv {

QFont iconFont(int pixelSize) {
    QFont font(kIconFamily);
    // QFont refuses a pixel size of 0 or less, which an empty rect would give.
    font.setPixelSize(std::max(1, pixelSize));
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void paintIcon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
    if (name.isEmpty()) return;
    painter.save();
    painter.setFont(iconFont(int(std::min(rect.width(), rect.height()))));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

QPixmap iconPixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio) {
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    // Set before painting, so the painter works in logical units: size 24 at ratio 2.0 has 48 by
    // 48 real pixels but is still drawn as 24 by 24.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, QRectF(0, 0, size, size), name, color);
    return pixmap;
}

QIcon makeIcon(const QString& name, const QColor& color, int size) {
    QIcon icon;
    icon.addPixmap(iconPixmap(name, color, size, 1.0));
    icon.addPixmap(iconPixmap(name, color, size, 2.0));
    return icon;
}

}  // namespace kv
