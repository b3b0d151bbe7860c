/*
 * Derives the name and size texts of a picked file.
 */
#include "app/utils/upload_file_texts.h"

#include <algorithm>

#include "app/models/decimal_text.h"

QString fileNameOf(const QString& path) {
    // Without a separator both searches give -1, so the cut starts at 0 and the whole name is
    // returned.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QString fileSizeText(std::optional<qint64> bytes) {
    if (!bytes) return QStringLiteral("0 MB");
    return toFixedDecimals(double(*bytes) / 1'048'576.0, 2) + QStringLiteral(" MB");
}
