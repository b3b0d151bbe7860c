#pragma once

// The round avatar image of the home and profile headers: the asset cropped to cover the
// circle, the broken-image picture when the asset cannot be read, a person icon on a ground
// when there is none.

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace AvatarImage {

// The picture of avatar asset `assetPath`; null for an empty path.
[[nodiscard]] QPixmap load(const QString& assetPath);

// `pixmap` covering `circle`, or when it is null the `ground` with a person icon in `ink`,
// `iconInset` in from the circle's edge. The painter's state is kept.
void paint(QPainter& painter, const QRectF& circle, const QPixmap& pixmap, const QColor& ground,
           const QColor& ink, qreal iconInset);

}  // namespace AvatarImage
