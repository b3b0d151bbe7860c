#include "app/screens/viewer/search/search_result_row.h"

#include <QFontMetricsF>
#include <QPainter>

#include "app/models/enum_parser.h"
#include "app/screens/viewer/search/search_text.h"
#include "app/widgets/grid/card_badges.h"
#include "app/widgets/grid/catalogue_cards.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "app/widgets/posters/poster_painting.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace SearchResultRow {

namespace {
constexpr QSizeF kPoster(80, 112);
const QColor kStar(0xFFFFC107);

QString kindName(const SearchResult& result) {
    if (std::holds_alternative<Movie>(result)) return QStringLiteral("MOVIES");
    if (std::holds_alternative<Series>(result)) return QStringLiteral("SERIES");
    return QStringLiteral("COLLECTIONS");
}

// The title's runs on one line, the matches bold in the primary colour on a faint fill;
// what does not fit is elided at the end.
void paintTitle(QPainter& painter, const QRectF& rect, const QString& title, const QString& query) {
    const kv::Theme& theme = kv::currentTheme();
    QFont plain = theme.textStyle(kv::TextRole::titleMedium).font();
    QFont bold = plain;
    bold.setWeight(QFont::Bold);
    const QColor primary = theme.color(kv::ColorRole::primary);
    qreal x = rect.left();
    painter.save();
    for (const SearchText::Run& run : SearchText::highlightRuns(title, query)) {
        const QFont& font = run.match ? bold : plain;
        const QFontMetricsF metrics(font);
        const qreal room = rect.right() - x;
        if (room <= 4) break;
        QString text = run.text;
        qreal width = metrics.horizontalAdvance(text);
        if (width > room) {
            text = metrics.elidedText(text, Qt::ElideRight, room);
            width = metrics.horizontalAdvance(text);
        }
        const QRectF box(x, rect.top(), width, metrics.lineSpacing());
        if (run.match) painter.fillRect(box, kv::withOpacity(primary, 0.1));
        painter.setFont(font);
        painter.setPen(run.match ? primary : theme.color(kv::ColorRole::onSurface));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        x += width;
    }
    painter.restore();
}

}  // namespace

void paint(QPainter& painter, const QRectF& rect, const SearchResult& result, const Look& look,
           DelegateImageSource& images, const QModelIndex& index, bool hovered) {
    const kv::Theme& theme = kv::currentTheme();
    const BasePosterModel& poster = posterOf(result);
    if (hovered) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kv::withOpacity(theme.color(kv::ColorRole::onSurface), 0.05));
        painter.drawRoundedRect(rect, 12, 12);
        painter.restore();
    }
    const QRectF image(rect.left() + 4, rect.top() + (rect.height() - kPoster.height()) / 2,
                       kPoster.width(), kPoster.height());
    // No poster path shows the no-image picture directly, never a bucket URL of an asset.
    PosterPainting::paintImage(
        painter, image, 8,
        images.image(CatalogueCards::posterSource(SearchText::posterPath(result)),
                     image.size().toSize(), index),
        Qt::AlignCenter);

    const qreal left = image.right() + 16;
    const qreal right = rect.right() - 36;
    qreal y = image.top() + 2;
    const QRectF kind =
        PosterPainting::paintBadge(painter, QPointF(left, y), Qt::TopLeftCorner, kindName(result),
                                   kv::withOpacity(theme.color(kv::ColorRole::primary), 0.85),
                                   theme.color(kv::ColorRole::onPrimary));
    if (look.downloaded) {
        kv::paintIcon(painter, QRectF(kind.right() + 6, kind.top(), kind.height(), kind.height()),
                      QStringLiteral("download_done"), QColor(0xFF2E7D32));
    }
    const std::optional<CardBadges::PriceBadge> price =
        CardBadges::priceBadge(CardBadges::Card::catalogueList, poster.price, false, look.premium);
    if (price) {
        PosterPainting::paintBadge(painter, QPointF(right, y), Qt::TopRightCorner, price->text,
                                   CardBadges::toneColor(price->tone), Qt::white);
    }
    y = kind.bottom() + 6;
    const QFont titleFont = theme.textStyle(kv::TextRole::titleMedium).font();
    paintTitle(painter, QRectF(left, y, right - left, QFontMetricsF(titleFont).lineSpacing()),
               poster.title, look.query);
    y += QFontMetricsF(titleFont).lineSpacing() + 4;
    const QFont small = theme.textStyle(kv::TextRole::bodySmall).font();
    const qreal used = PosterPainting::paintLines(painter, QRectF(left, y, right - left, 40),
                                                  SearchText::detailLine(result), small,
                                                  theme.color(kv::ColorRole::onSurfaceVariant), 1);
    y += used + 4;
    if (poster.rating > 0) {
        kv::paintIcon(painter, QRectF(left, y, 14, 14), QStringLiteral("star"), kStar);
        painter.save();
        painter.setFont(small);
        painter.setPen(theme.color(kv::ColorRole::onSurface));
        painter.drawText(QRectF(left + 18, y - 2, 60, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(poster.rating, 'f', 1));
        painter.restore();
    }
    kv::paintIcon(painter, QRectF(rect.right() - 30, rect.center().y() - 12, 24, 24),
                  QStringLiteral("more_vert"), theme.color(kv::ColorRole::onSurfaceVariant));
}

}  // namespace SearchResultRow
