/*
 * Loads an avatar and paints it clipped to a circle. A null pixmap is the signal between the two
 * steps: load() returns it for an empty path, and paint() answers it with the icon.
 */
#include "app/widgets/avatar_image.h"

#include <QPainter>
#include <QPainterPath>

#include "app/widgets/image_type.h"
#include "toolkit/ui/theme/icons.h"

namespace AvatarImage {

QPixmap load(const QString& assetPath) {
    QPixmap pixmap;
    // If the broken-image picture cannot be read either, the pixmap stays null and paint() shows
    // the person icon.
    if (!assetPath.isEmpty() && !pixmap.load(assetResourcePath(assetPath)))
        pixmap.load(assetResourcePath(QStringLiteral("assets/images/broken-image.webp")));
    return pixmap;
}

void paint(QPainter& painter, const QRectF& circle, const QPixmap& pixmap, const QColor& ground,
           const QColor& ink, qreal iconInset) {
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.save();
    painter.setClipPath(clip);
    if (pixmap.isNull()) {
        painter.fillRect(circle, ground);
        kv::paintIcon(painter, circle.adjusted(iconInset, iconInset, -iconInset, -iconInset),
                      QStringLiteral("person"), ink);
    } else {
        // Scaled until the shorter side fills the circle: an 80 by 120 picture in a circle of 40
        // becomes 40 by 60, and the clip hides 10 above and below.
        const QPixmap scaled = pixmap.scaled(circle.size().toSize(), Qt::KeepAspectRatioByExpanding,
                                             Qt::SmoothTransformation);
        painter.drawPixmap(circle.center() - QPointF(scaled.width(), scaled.height()) / 2, scaled);
    }
    painter.restore();
}

}  // namespace AvatarImage
