#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include "app/providers/catalogue/search_result.h"

class DelegateImageSource;
class QFont;
class QModelIndex;
class QPainter;

// One result row of the search screen: the poster 80 by 112, the kind's badge (with a
// download mark when downloaded), the title on up to two lines with the query's runs
// highlighted, the detail line, the rating when above 0, the price badge unless premium, and
// a "more" mark. These are the rows of the design's SearchResultsWidget.
namespace SearchResultRow {

inline constexpr int kRowHeight = 128;
inline constexpr int kTitleLines = 2;

struct Look {
    QString query;
    bool premium = false;
    bool downloaded = false;
};

void paint(QPainter& painter, const QRectF& rect, const SearchResult& result, const Look& look,
           DelegateImageSource& images, const QModelIndex& index, bool hovered);

// Where the "more" mark is painted in a row's `rect`, and the area that takes a click on it:
// 40 px around the 24 px mark, inside the row.
[[nodiscard]] QRectF moreMarkRect(const QRectF& rect);
[[nodiscard]] QRectF moreTapArea(const QRectF& rect);

// The title as a row lays it out in `width`: at most kTitleLines lines (the matches of
// `query` in bold), the last elided at its end when the title needs more.
[[nodiscard]] QStringList titleLines(const QString& title, const QString& query, const QFont& font,
                                     qreal width);

}  // namespace SearchResultRow
