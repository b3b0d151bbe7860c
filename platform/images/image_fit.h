#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <Qt>

namespace kv {

// How an image fills its box. `none` is the image's natural fit: shrunk to fit the box
// when it is larger, else shown at its own size.
enum class ImageFit { none, contain, cover, fill, fitWidth, fitHeight, scaleDown };

// The size the whole image is drawn at inside `box` (it may overflow the box for cover,
// fitWidth and fitHeight; the painter clips). An empty box dimension means "unbounded".
[[nodiscard]] QSizeF fittedSize(const QSizeF& image, const QSizeF& box, ImageFit fit);

// Where the fitted image goes in `box`, placed by `alignment`.
[[nodiscard]] QRectF placeImage(const QSizeF& image, const QRectF& box, ImageFit fit,
                                Qt::Alignment alignment = Qt::AlignCenter);

// The pixel size to decode an image of `source` pixels at, for drawing it fitted into `box`
// logical pixels at `devicePixelRatio`: never larger than the source.
[[nodiscard]] QSize decodeSize(const QSize& source, const QSizeF& box, ImageFit fit,
                               qreal devicePixelRatio);

}  // namespace kv
