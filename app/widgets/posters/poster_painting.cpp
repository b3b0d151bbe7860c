#include "app/widgets/posters/poster_painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>

#include "platform/images/image_fit.h"
#include "toolkit/ui/controls/skeleton.h"
#include "toolkit/ui/lists/paint_cache.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace PosterPainting {

namespace {

void paintRounded(QPainter& painter, const QRectF& rect, qreal radius,
                  const DelegateImageSource::Image& image, Qt::Alignment alignment) {
    using Status = DelegateImageSource::Status;
    const kv::Theme& theme = kv::currentTheme();
    const QColor grey = theme.color(kv::ColorRole::divider);
    painter.save();
    if (image.status == Status::loading) {
        // The same rounded block as a clip would cut, at a fraction of a clip's cost: every
        // card of a jump through the list shows it for a frame or more.
        painter.setPen(Qt::NoPen);
        painter.setBrush(kv::withOpacity(grey, kv::SkeletonPulse::shared().value()));
        painter.drawRoundedRect(rect, radius, radius);
        painter.restore();
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);
    switch (image.status) {
        case Status::loading:
            break;
        case Status::shown: {
            const QSizeF size = image.pixmap.deviceIndependentSize();
            painter.drawPixmap(kv::placeImage(size, rect, kv::ImageFit::cover, alignment),
                               image.pixmap, QRectF(image.pixmap.rect()));
            break;
        }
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

}  // namespace

void paintImage(QPainter& painter, const QRectF& rect, qreal radius,
                const DelegateImageSource::Image& image, Qt::Alignment alignment) {
    // A loading block pulses: painted each time. A fetched or failed poster is painted once
    // per image and size, then drawn from the cache: drawing an image under a rounded clip
    // costs far more than copying the rounded result (grids repaint every card on a new list).
    if (image.status == DelegateImageSource::Status::loading) {
        paintRounded(painter, rect, radius, image, alignment);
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
