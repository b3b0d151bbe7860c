/*
 * Computes how large an image is drawn in a box, where it lies and how many pixels are worth
 * decoding. placeImage and decodeSize both rest on fittedSize, so drawing and decoding agree on
 * the size. A box side of 0 or less counts as unbounded.
 */
#include "platform/images/image_fit.h"

#include <algorithm>
#include <cmath>

namespace kv {

QSizeF fittedSize(const QSizeF& image, const QSizeF& box, ImageFit fit) {
    // Also keeps the divisions below from dividing by zero.
    if (image.isEmpty()) return {};
    const bool hasW = box.width() > 0;
    const bool hasH = box.height() > 0;
    const qreal sx = hasW ? box.width() / image.width() : 0;
    const qreal sy = hasH ? box.height() / image.height() : 0;
    // With one side unbounded, every fit scales by the bounded side.
    const qreal single = hasW ? sx : sy;
    qreal scale = 1;
    switch (fit) {
        case ImageFit::fill:
            if (hasW && hasH) return box;
            scale = (hasW || hasH) ? single : 1;
            break;
        case ImageFit::contain:
            // A 400x200 image in a 100x100 box has factors 0.25 and 0.5: contain takes 0.25 for
            // 100x50, cover takes 0.5 for 200x100.
            scale = (hasW && hasH) ? std::min(sx, sy) : (hasW || hasH ? single : 1);
            break;
        case ImageFit::cover:
            scale = (hasW && hasH) ? std::max(sx, sy) : (hasW || hasH ? single : 1);
            break;
        case ImageFit::fitWidth:
            scale = hasW ? sx : 1;
            break;
        case ImageFit::fitHeight:
            scale = hasH ? sy : 1;
            break;
        case ImageFit::none:
        case ImageFit::scaleDown: {
            const qreal contain = (hasW && hasH) ? std::min(sx, sy) : (hasW || hasH ? single : 1);
            // The cap at 1 keeps a small image at its own size.
            scale = std::min<qreal>(1, contain);
            break;
        }
    }
    return image * scale;
}

QRectF placeImage(const QSizeF& image, const QRectF& box, ImageFit fit, Qt::Alignment alignment) {
    const QSizeF size = fittedSize(image, box.size(), fit);
    // Centred unless a flag below says otherwise. An image wider than the box starts left of it:
    // 200 in 100 gives -50.
    qreal x = box.left() + (box.width() - size.width()) / 2;
    qreal y = box.top() + (box.height() - size.height()) / 2;
    if (alignment & Qt::AlignLeft) x = box.left();
    if (alignment & Qt::AlignRight) x = box.right() - size.width();
    if (alignment & Qt::AlignTop) y = box.top();
    if (alignment & Qt::AlignBottom) y = box.bottom() - size.height();
    return {QPointF(x, y), size};
}

QSize decodeSize(const QSize& source, const QSizeF& box, ImageFit fit, qreal devicePixelRatio) {
    if (source.isEmpty()) return source;
    const QSizeF drawn = fittedSize(QSizeF(source), box, fit) * devicePixelRatio;
    // Drawing 4000x3000 contained in 200x200 at ratio 2 needs 400x300. Once either side needs the
    // full source, the source size is kept.
    if (drawn.width() >= source.width() || drawn.height() >= source.height()) return source;
    return QSize(std::max(1, static_cast<int>(std::ceil(drawn.width()))),
                 std::max(1, static_cast<int>(std::ceil(drawn.height()))));
}

}  // namespace kv
