/*
 * Turns raw movie and progress values into the short texts the cards show. The functions keep no
 * state, and the current time is passed in, so the same input gives the same answer. The progress
 * functions build on each other: clamp, then percent, then text.
 */
#include "app/widgets/posters/poster_labels.h"

#include <QLocale>
#include <cmath>

#include "app/utils/string_casing.h"

namespace PosterLabels {

QString priceBadge(qint64 price) {
    return price == 0 ? QStringLiteral("FREE") : QStringLiteral("KES %1").arg(price);
}

QString priceText(qint64 price) {
    return price == 0 ? QStringLiteral("Free") : QStringLiteral("KES %1").arg(price);
}

QString rating(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Only a bare whole number gets the suffix: 4 prints as "4" and becomes "4.0", while "4.5" and
    // exponent forms stay as they are.
    if (std::abs(value) < 1e21 && !text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

bool isNewRelease(const QDateTime& createdAt, const QDateTime& now) {
    if (!createdAt.isValid()) return false;
    // Truncation toward zero: 7 days and 23 hours is 7 whole days; any time ahead is <= 0.
    const qint64 days = createdAt.msecsTo(now) / (24LL * 60 * 60 * 1000);
    return days <= 7;
}

double clampedProgress(std::optional<double> progress) {
    // NaN needs its own test: std::clamp would pass it through, and watchedPercent() would then
    // cast it to int, which is undefined.
    if (!progress || std::isnan(*progress)) return 0.0;
    return std::clamp(*progress, 0.0, 1.0);
}

int watchedPercent(std::optional<double> progress) {
    return static_cast<int>(std::trunc(clampedProgress(progress) * 100.0));
}

QString watchedText(std::optional<double> progress) {
    return QStringLiteral("%1% watched").arg(watchedPercent(progress));
}

QString djNames(const QStringList& names) {
    return toTitleCase(names.isEmpty() ? QStringLiteral("DJ Unknown")
                                       : names.join(QStringLiteral(", ")));
}

QString movieCount(qsizetype count) {
    return QStringLiteral("%1 Movies").arg(count);
}

}  // namespace PosterLabels
