/*
 * Paints one search result straight onto a view's painter, without child widgets. paint works
 * downwards: each text block starts below the height the one before it used, so a title of one
 * line pulls up the detail line and the rating. Title text goes through one chain, in which the
 * query's matches become format ranges, the title is broken into lines, and the ranges are cut to
 * each line. titleLines runs the same chain without painting, and the area that takes clicks on
 * the more mark is derived from where the mark is drawn.
 */
#include "app/screens/viewer/search/search_result_row.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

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

struct TitleLine {
    QString text;
    QList<QTextLayout::FormatRange> matches;  // in the line's own text
};

// The parts of `matches` (ranges of some text) that fall in [from, from + length), moved to
// start at 0.
QList<QTextLayout::FormatRange> clipped(const QList<QTextLayout::FormatRange>& matches, int from,
                                        int length) {
    // A match that crosses a line break ends up in both lines. Example: a match at 5 of length 4
    // and a line from 7 of length 10 give begin 7 and end 9, so the part starts at 0 with length
    // 2.
    QList<QTextLayout::FormatRange> out;
    for (const QTextLayout::FormatRange& match : matches) {
        const int begin = std::max(match.start, from);
        const int end = std::min(match.start + match.length, from + length);
        // Matches outside the range, or only touching its edge, leave nothing.
        if (end <= begin) continue;
        QTextLayout::FormatRange part = match;
        part.start = begin - from;
        part.length = end - begin;
        out.append(part);
    }
    return out;
}

// One line of `text` with `matches` in bold, unbounded: for measuring and painting.
struct OneLine {
    // The line refers into the layout, so the two are kept in one object and the layout must
    // outlive each use of the line. NoWrap and the huge width keep long text from breaking.
    OneLine(const QString& text, const QFont& font, const QList<QTextLayout::FormatRange>& matches)
        : layout(text, font) {
        layout.setFormats(QList<QTextLayout::FormatRange>(matches));
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        if (line.isValid()) line.setLineWidth(1e6);
        layout.endLayout();
    }
    QTextLayout layout;
    QTextLine line;
};

QList<QTextLayout::FormatRange> matchesOf(const QString& title, const QString& query,
                                          const QColor& primary) {
    QList<QTextLayout::FormatRange> matches;
    // Position of the current run in the title, counted by adding up run lengths, so the runs must
    // join up to the title. A plain run of 5 characters and then a match of 5 give a range at 5 of
    // length 5.
    int at = 0;
    for (const SearchText::Run& run : SearchText::highlightRuns(title, query)) {
        if (run.match) {
            QTextLayout::FormatRange range;
            range.start = at;
            range.length = static_cast<int>(run.text.size());
            range.format.setFontWeight(QFont::Bold);
            range.format.setForeground(primary);
            matches.append(range);
        }
        at += static_cast<int>(run.text.size());
    }
    return matches;
}

// The title wrapped into at most `maxLines` lines of `width`; when it needs more, the last
// line takes the rest of it, elided at its end.
QList<TitleLine> titleLinesOf(const QString& title, const QList<QTextLayout::FormatRange>& matches,
                              const QFont& font, qreal width, int maxLines) {
    // Laid out with the bold matches in place, since bold text is wider and moves the line breaks.
    QTextLayout layout(title, font);
    layout.setFormats(QList<QTextLayout::FormatRange>(matches));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<std::pair<int, int>> spans;
    while (spans.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    QList<TitleLine> lines;
    for (const auto& [start, length] : spans)
        lines.append({title.mid(start, length), clipped(matches, start, length)});
    // spans.last() below needs at least one line.
    if (lines.isEmpty()) return lines;
    // Example: spans (0, 25) and (25, 22) of a title with 60 characters end at 47, so text is left
    // over, and the rest is the 35 characters from 25 on.
    const int lastStart = spans.last().first;
    if (spans.last().first + spans.last().second >= title.size()) return lines;
    // More than fits: the last line is the rest of the title cut where it and an ellipsis
    // fill the width (at a character boundary, so that no character is split).
    const QString rest = title.mid(lastStart);
    const QList<QTextLayout::FormatRange> restMatches =
        clipped(matches, lastStart, static_cast<int>(rest.size()));
    const QString ellipsis(QChar(0x2026));
    const OneLine measured(rest, font, restMatches);
    // The ellipsis is drawn in the plain font, so it is measured in it. In a width smaller than
    // the ellipsis room is negative, and the cut is taken at 0 instead.
    const qreal room = width - QFontMetricsF(font).horizontalAdvance(ellipsis);
    const int cut = measured.line.isValid() ? measured.line.xToCursor(std::max<qreal>(0, room),
                                                                      QTextLine::CursorOnCharacter)
                                            : 0;
    QString kept = rest.left(cut);
    while (!kept.isEmpty() && kept.back().isSpace()) kept.chop(1);
    // Clipped to the kept text, so the ellipsis itself is not highlighted.
    lines.last() = {kept + ellipsis, clipped(restMatches, 0, static_cast<int>(kept.size()))};
    return lines;
}

// The title's lines with the matches bold in the primary colour on a faint fill; returns
// the height used.
qreal paintTitle(QPainter& painter, const QRectF& rect, const QString& title,
                 const QString& query) {
    const kv::Theme& theme = kv::currentTheme();
    const QFont font = theme.textStyle(kv::TextRole::titleMedium).font();
    const QColor primary = theme.color(kv::ColorRole::primary);
    const QList<TitleLine> lines =
        titleLinesOf(title, matchesOf(title, query, primary), font, rect.width(), kTitleLines);
    painter.save();
    painter.setPen(theme.color(kv::ColorRole::onSurface));
    qreal y = rect.top();
    for (const TitleLine& line : lines) {
        const OneLine one(line.text, font, line.matches);
        if (!one.line.isValid()) continue;
        // Fills go under the text, so they are painted before the line is drawn. The x positions
        // come from the laid-out line, which includes the bold widths.
        for (const QTextLayout::FormatRange& match : line.matches) {
            const qreal from = one.line.cursorToX(match.start);
            const qreal to = one.line.cursorToX(match.start + match.length);
            painter.fillRect(QRectF(rect.left() + from, y, to - from, one.line.height()),
                             kv::withOpacity(primary, 0.1));
        }
        one.line.draw(&painter, QPointF(rect.left(), y));
        y += one.line.height();
    }
    painter.restore();
    return y - rect.top();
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

    // In a row 400 px wide starting at 0, the poster ends at 84, the text runs from 100 to 364,
    // and the more mark takes 370 to 394.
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
    // paintTitle takes only left, top and width from the rectangle, so its height of 0 does not
    // matter; the height it returns places the next line.
    y += paintTitle(painter, QRectF(left, y, right - left, 0), poster.title, look.query) + 4;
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
        // The star spans y to y + 14 and this box y - 2 to y + 16, so both are centred on y + 7.
        painter.drawText(QRectF(left + 18, y - 2, 60, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(poster.rating, 'f', 1));
        painter.restore();
    }
    kv::paintIcon(painter, moreMarkRect(rect), QStringLiteral("more_vert"),
                  theme.color(kv::ColorRole::onSurfaceVariant));
}

QRectF moreMarkRect(const QRectF& rect) {
    return QRectF(rect.right() - 30, rect.center().y() - 12, 24, 24);
}

// For a row of 400 by 128 at the origin the mark starts at (370, 52), and the grown area spans 362
// to 402 across; cut to the row, 38 by 40 px remain.
QRectF moreTapArea(const QRectF& rect) {
    return moreMarkRect(rect).adjusted(-8, -8, 8, 8).intersected(rect);
}

// Only the text is returned, so the colour given to matchesOf does not matter; the bold weight
// does, as it affects the breaks. The lines equal the painted ones when font and width are those
// paintTitle uses.
QStringList titleLines(const QString& title, const QString& query, const QFont& font, qreal width) {
    QStringList out;
    for (const TitleLine& line :
         titleLinesOf(title, matchesOf(title, query, Qt::black), font, width, kTitleLines))
        out.append(line.text);
    return out;
}

}  // namespace SearchResultRow
