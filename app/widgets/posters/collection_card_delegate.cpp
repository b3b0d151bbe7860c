/*
 * Paints a collection card back to front: poster, gradient, badge and icon, the two text lines,
 * then the footer below the image. Each paint reads the row from the model and asks the image
 * source for the poster; while that loads it gets a loading entry, and the source updates the cell
 * when done. The height and price setters only store values, so the caller must have the view laid
 * out or repainted.
 */
#include "app/widgets/posters/collection_card_delegate.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/utils/media_utils.h"
#include "app/utils/string_casing.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/poster_labels.h"
#include "app/widgets/posters/poster_painting.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {
constexpr qreal kRadius = 12;
constexpr qreal kInset = 10;
const QColor kStar(0xFFFFC107);
}  // namespace

// Both are kept by reference, so the model and the image source must outlive the delegate.
CollectionCardDelegate::CollectionCardDelegate(const kv::ValueListModel<Collection>& model,
                                               DelegateImageSource& images, QObject* parent)
    : kv::CardDelegate(parent), model_(model), images_(images) {}

// Gives as one string what paintCard draws in two colours, so a change of wording or separator
// belongs in both.
QString CollectionCardDelegate::footer(const Collection& collection) const {
    QString text = PosterLabels::rating(collection.rating);
    if (showPrices_) text += QStringLiteral(" • ") + PosterLabels::priceText(collection.price);
    return text;
}

void CollectionCardDelegate::paintCard(QPainter& painter, const QRectF& rect,
                                       const QModelIndex& index, const kv::CardState& state) const {
    if (!index.isValid() || index.row() >= model_.rowCount()) return;
    const Collection& collection = model_.at(index.row());
    const kv::Theme& theme = kv::currentTheme();
    const QRectF imageRect(rect.topLeft(), QSizeF(rect.width(), imageHeight_));
    // first() needs a non-empty list; with no poster, the empty URL makes the source load its
    // error image.
    const QString url = collection.posterUrls.isEmpty()
                            ? QString()
                            : MediaUtils::fullImagePath(collection.posterUrls.first());
    // The source keys images by URL and whole-pixel size, so a new cell width or image height
    // means a new decode.
    const auto image = images_.image(url, imageRect.size().toSize(), index);
    PosterPainting::paintImage(painter, imageRect, kRadius, image, Qt::AlignCenter);

    // The gradient keeps the white title readable on any poster.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(imageRect, kRadius, kRadius);
    QLinearGradient shade(imageRect.topLeft(), imageRect.bottomLeft());
    // Hovering lightens only the part above the 0.45 stop: halfway there the alpha is 35 instead
    // of 45.
    shade.setColorAt(0.0, QColor(0, 0, 0, state.hovered ? 10 : 30));
    shade.setColorAt(0.45, QColor(0, 0, 0, 60));
    shade.setColorAt(1.0, QColor(0, 0, 0, 215));
    painter.fillPath(clip, shade);
    painter.restore();

    PosterPainting::paintBadge(
        painter, imageRect.topRight() + QPointF(-kInset, kInset), Qt::TopRightCorner,
        PosterLabels::movieCount(collection.movies.size()), QColor(0, 0, 0, 170), Qt::white);
    PosterPainting::paintCircleIcon(painter, imageRect.center(), 48,
                                    QStringLiteral("playlist_play"), QColor(255, 255, 255, 60),
                                    Qt::white);

    QFont titleFont = theme.textStyle(kv::TextRole::titleMedium).font();
    titleFont.setWeight(QFont::Bold);
    const QFont djFont = theme.textStyle(kv::TextRole::bodySmall).font();
    const qreal djHeight = PosterPainting::linesHeight(djFont, 1);
    const qreal titleHeight = PosterPainting::linesHeight(titleFont, 1);
    const qreal textWidth = imageRect.width() - 2 * kInset;
    // The text is placed upwards from the image's bottom edge: with the image ending at 300 and
    // line heights of 16 and 22, the names start at 274 and the title at 250.
    const qreal djTop = imageRect.bottom() - kInset - djHeight;
    PosterPainting::paintLines(
        painter, QRectF(imageRect.left() + kInset, djTop - titleHeight - 2, textWidth, titleHeight),
        toTitleCase(collection.title), titleFont, Qt::white, 1);
    PosterPainting::paintLines(
        painter, QRectF(imageRect.left() + kInset, djTop, textWidth, djHeight),
        PosterLabels::djNames(collection.djNames), djFont, QColor(255, 255, 255, 210), 1);

    const QFont footFont = theme.textStyle(kv::TextRole::bodyMedium).font();
    const qreal lineHeight = PosterPainting::linesHeight(footFont, 1);
    // The cell must leave room for this line: a 300 high image and a 20 high line need 328.
    const QRectF footRect(rect.left() + 2, imageRect.bottom() + 8, rect.width() - 4, lineHeight);
    kv::paintIcon(painter, QRectF(footRect.left(), footRect.top() + (lineHeight - 16) / 2, 16, 16),
                  QStringLiteral("star"), kStar);
    const QRectF textRect = footRect.adjusted(20, 0, 0, 0);
    const QString ratingText = PosterLabels::rating(collection.rating);
    painter.save();
    painter.setFont(footFont);
    painter.setPen(theme.color(kv::ColorRole::onSurface));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, ratingText);
    if (showPrices_) {
        // The price starts after the rating and one space, and is elided to what remains: 30 used
        // of 150 leaves 120.
        const qreal after = QFontMetricsF(footFont).horizontalAdvance(ratingText + u' ');
        const QString price = QStringLiteral("• ") + PosterLabels::priceText(collection.price);
        painter.setPen(theme.color(kv::ColorRole::primary));
        painter.drawText(
            textRect.adjusted(after, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(footFont).elidedText(price, Qt::ElideRight, textRect.width() - after));
    }
    painter.restore();
}
