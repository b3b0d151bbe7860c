#pragma once

#include <QRectF>
#include <QString>

#include "app/providers/catalogue/search_result.h"

class DelegateImageSource;
class QModelIndex;
class QPainter;

// One result row of the search screen: the poster 80 by 112, the kind's badge (with a
// download mark when downloaded), the title with the query's runs highlighted, the detail
// line, the rating when above 0, the price badge unless premium, and a "more" mark.
namespace SearchResultRow {

inline constexpr int kRowHeight = 128;

struct Look {
    QString query;
    bool premium = false;
    bool downloaded = false;
};

void paint(QPainter& painter, const QRectF& rect, const SearchResult& result, const Look& look,
           DelegateImageSource& images, const QModelIndex& index, bool hovered);

}  // namespace SearchResultRow
