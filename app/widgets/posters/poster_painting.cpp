#include "app/widgets/posters/poster_painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/images/image_fit.h"
#include "toolkit/ui/controls/skeleton.h"
#include "toolkit/ui/lists/paint_cache.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace PosterPainting {

namespace {

// `picture` (a QImage or a QPixmap) covering `rect`, placed by `alignment`, through the rounded
// clip the painter already has.
template <typename Picture>
void drawCover(QPainter& painter, const QRectF& rect, const Picture& picture,
               Qt::Alignment alignment) {
    const QSizeF size = picture.deviceIndependentSize();
    const QRectF target = kv::placeImage(size, rect, kv::ImageFit::cover, alignment);
    if constexpr (std::is_same_v<Picture, QImage>) {
        painter.drawImage(target, picture, QRectF(picture.rect()));
    } else {
        painter.drawPixmap(target, picture, QRectF(picture.rect()));
    }
}

void clipRounded(QPainter& painter, const QRectF& rect, qreal radius) {
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);
}

void paintRounded(QPainter& painter, const QRectF& rect, qreal radius,
                  const DelegateImageSource::Image& image, Qt::Alignment alignment) {
    using Status = DelegateImageSource::Status;
    const kv::Theme& theme = kv::currentTheme();
    const QColor grey = theme.color(kv::ColorRole::divider);
    painter.save();
    if (image.status == Status::loading) {
        // The block in full colour, painted once per size and drawn at the pulse's opacity:
        // every card of a jump through the list shows it for a frame or more.
        painter.setOpacity(painter.opacity() * kv::SkeletonPulse::shared().value());
        QString key = QStringLiteral("loading/");
        key += QString::number(grey.rgba(), 16) + u'/' + kv::PaintCache::numberKey(radius);
        kv::PaintCache::shared().drawInPlace(painter, rect, key,
                                             [&](QPainter& into, const QRectF& area) {
                                                 into.setPen(Qt::NoPen);
                                                 into.setBrush(grey);
                                                 into.drawRoundedRect(area, radius, radius);
                                             });
        painter.restore();
        return;
    }
    clipRounded(painter, rect, radius);
    switch (image.status) {
        case Status::loading:
            break;
        case Status::shown:
            drawCover(painter, rect, image.pixmap, alignment);
            break;
        case Status::failed: {
            painter.fillRect(
                rect, image.backdrop.isValid() ? image.backdrop : kv::withOpacity(grey, 0.5));
            const QSizeF size = image.pixmap.deviceIndependentSize();
            if (!size.isEmpty()) {
                painter.drawPixmap(kv::placeImage(size, rect, kv::ImageFit::contain), image.pixmap,
                                   QRectF(image.pixmap.rect()));
            }
            break;
        }
    }
    painter.restore();
}

// Whether `image` is already what paintRounded() would paint into `rect`.
bool isShapedFor(const DelegateImageSource::Image& image, const QRectF& rect, qreal radius,
                 Qt::Alignment alignment) {
    if (image.status != DelegateImageSource::Status::shown || !image.shape) return false;
    if (image.shape->radius != radius || image.shape->alignment != alignment) return false;
    const QSize covered(int(std::ceil(rect.width())), int(std::ceil(rect.height())));
    return rect.left() == std::floor(rect.left()) && rect.top() == std::floor(rect.top()) &&
           image.pixmap.deviceIndependentSize().toSize() == covered;
}

}  // namespace

QImage shapedImage(const QImage& image, const QSizeF& box, qreal radius, Qt::Alignment alignment) {
    const qreal dpr = image.devicePixelRatio();
    const QSize size(int(std::ceil(box.width())), int(std::ceil(box.height())));
    QImage shaped(size * dpr, QImage::Format_ARGB32_Premultiplied);
    shaped.setDevicePixelRatio(dpr);
    shaped.fill(Qt::transparent);
    QPainter into(&shaped);
    into.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF rect(QPointF(0, 0), box);
    clipRounded(into, rect, radius);
    drawCover(into, rect, image, alignment);
    return shaped;
}

void paintImage(QPainter& painter, const QRectF& rect, qreal radius,
                const DelegateImageSource::Image& image, Qt::Alignment alignment) {
    // A loading block pulses: painted each time. A fetched or failed poster is painted once
    // per image and size, then drawn from the cache: drawing an image under a rounded clip
    // costs far more than copying the rounded result (grids repaint every card on a new list).
    if (image.status == DelegateImageSource::Status::loading) {
        paintRounded(painter, rect, radius, image, alignment);
        return;
    }
    // Finished in this shape on the decoding thread: a copy, with nothing more kept.
    if (isShapedFor(image, rect, radius, alignment)) {
        kv::PaintCache::blit(painter, rect.topLeft().toPoint(), image.pixmap);
        return;
    }
    QString key = QStringLiteral("poster/");
    key += QString::number(int(image.status)) + u'/' + QString::number(image.pixmap.cacheKey()) +
           u'/' +
           QString::number(image.backdrop.isValid() ? quint64(image.backdrop.rgba64()) : 0, 36) +
           u'/' + QString::number(image.backdrop.isValid()) + u'/' +
           kv::PaintCache::numberKey(radius) + u'/' + QString::number(int(alignment));
    kv::PaintCache::shared().drawInPlace(painter, rect, key,
                                         [&](QPainter& into, const QRectF& area) {
                                             paintRounded(into, area, radius, image, alignment);
                                         });
}

QRectF paintBadge(QPainter& painter, const QPointF& anchor, Qt::Corner corner, const QString& text,
                  const QColor& background, const QColor& foreground) {
    kv::PaintCache& cache = kv::PaintCache::shared();
    // Needed only to measure or paint a badge not seen before.
    const auto fontOf = [] {
        QFont bold = kv::currentTheme().textStyle(kv::TextRole::labelSmall).font();
        bold.setWeight(QFont::Bold);
        return bold;
    };
    const QString key = kv::PaintCache::keyOf({u"badge", text});
    const QSizeF size = cache.sizeOf(key, [&] {
        const QFontMetricsF metrics(fontOf());
        return QSizeF(metrics.horizontalAdvance(text) + 16, metrics.height() + 6);
    });
    QRectF rect(QPointF(0, 0), size);
    switch (corner) {
        case Qt::TopLeftCorner:
            rect.moveTopLeft(anchor);
            break;
        case Qt::TopRightCorner:
            rect.moveTopRight(anchor);
            break;
        case Qt::BottomLeftCorner:
            rect.moveBottomLeft(anchor);
            break;
        case Qt::BottomRightCorner:
            rect.moveBottomRight(anchor);
            break;
    }
    const QString look = key + QString::number(background.rgba(), 16) + u'/' +
                         QString::number(foreground.rgba(), 16);
    cache.draw(painter, rect, look, [&](QPainter& into, const QRectF& area) {
        into.setPen(Qt::NoPen);
        into.setBrush(background);
        into.drawRoundedRect(area, 6, 6);
        into.setPen(foreground);
        into.setFont(fontOf());
        into.drawText(area, Qt::AlignCenter, text);
    });
    return rect;
}

qreal linesHeight(const QFont& font, int lines) {
    return QFontMetricsF(font).lineSpacing() * lines;
}

qreal paintLines(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                 const QColor& color, int maxLines) {
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int start = 0;
    bool restFits = false;  // the last line holds the rest of the text, well within the width
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(rect.width());
        start = line.textStart();
        lines.append(text.mid(start, line.textLength()));
        restFits =
            start + line.textLength() >= text.size() && line.naturalTextWidth() + 2 <= rect.width();
    }
    layout.endLayout();
    if (lines.isEmpty()) return 0;
    // The last line shown carries whatever did not fit, elided. A rest that fits comes back
    // from eliding as it is: the layout's measure spares shaping it once more.
    const QString rest = text.mid(start).trimmed();
    const bool plain = std::none_of(rest.cbegin(), rest.cend(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x9c;  // controls, length variants
    });
    lines.last() =
        restFits && plain ? rest : metrics.elidedText(rest, Qt::ElideRight, rect.width());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    qreal y = rect.top();
    for (const QString& line : std::as_const(lines)) {
        painter.drawText(QRectF(rect.left(), y, rect.width(), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line.trimmed());
        y += metrics.lineSpacing();
    }
    painter.restore();
    return y - rect.top();
}

void paintCircleIcon(QPainter& painter, const QPointF& centre, qreal diameter, const QString& icon,
                     const QColor& background, const QColor& foreground) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    const QRectF circle(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    painter.drawEllipse(circle);
    kv::paintIcon(
        painter,
        circle.adjusted(diameter * 0.18, diameter * 0.18, -diameter * 0.18, -diameter * 0.18), icon,
        foreground);
    painter.restore();
}

}  // namespace PosterPainting
