#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include "app/widgets/posters/delegate_image_source.h"

class QPainter;

// The parts poster card delegates paint, each into a rect of the card.
namespace PosterPainting {

// A rounded poster: the image covering the rect aligned by `alignment`, a pulsing grey block
// while it loads, the error image centred on grey when it failed.
void paintImage(QPainter& painter, const QRectF& rect, qreal radius,
                const DelegateImageSource::Image& image,
                Qt::Alignment alignment = Qt::AlignTop | Qt::AlignHCenter);

// `image` (of its own pixel ratio) as paintImage() shows it in a rect of `box` at a whole
// pixel: covering the box, placed by `alignment`, under corners of `radius`. Any thread.
[[nodiscard]] QImage shapedImage(const QImage& image, const QSizeF& box, qreal radius,
                                 Qt::Alignment alignment);

// A small rounded label whose `corner` sits at `anchor`; returns its rect.
QRectF paintBadge(QPainter& painter, const QPointF& anchor, Qt::Corner corner, const QString& text,
                  const QColor& background, const QColor& foreground);

// `text` wrapped into at most `maxLines` lines from the top of `rect`, the last one elided;
// returns the height used.
qreal paintLines(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                 const QColor& color, int maxLines);

// A Material icon in a filled circle of `diameter` centred at `centre`.
void paintCircleIcon(QPainter& painter, const QPointF& centre, qreal diameter, const QString& icon,
                     const QColor& background, const QColor& foreground);

// The height of `lines` lines of `font`.
[[nodiscard]] qreal linesHeight(const QFont& font, int lines);

}  // namespace PosterPainting
