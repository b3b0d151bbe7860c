#include "app/screens/admin/upload/upload_figures.h"

#include "app/models/enum_parser.h"
#include "app/utils/string_casing.h"

namespace UploadFigures {

namespace {

// `n` in units of `unit` with one decimal, a half rounding up: whole tenths first, so that
// no floating-point step can round 1250 down to 1.2.
QString tenths(qint64 n, qint64 unit, QChar suffix) {
    const qint64 count = (n + unit / 20) / (unit / 10);
    return QStringLiteral("%1.%2%3").arg(count / 10).arg(count % 10).arg(suffix);
}

}  // namespace

QString compactCount(qint64 n) {
    if (n >= 1'000'000) return tenths(n, 1'000'000, u'M');
    if (n < 1000) return QString::number(n);
    return tenths(n, 1000, u'K');
}

QString age(const QDateTime& createdAt, const QDateTime& now) {
    if (!createdAt.isValid() || !now.isValid()) return QStringLiteral("Just now");
    const qint64 seconds = createdAt.secsTo(now);
    const qint64 days = seconds / 86'400;
    const qint64 hours = seconds / 3'600;
    if (days > 30) return QStringLiteral("%1 months ago").arg(days / 30);
    if (days > 0) return QStringLiteral("%1 days ago").arg(days);
    if (hours > 0) return QStringLiteral("%1 hours ago").arg(hours);
    return QStringLiteral("Just now");
}

Performance performance(qint64 views, qint64 purchases) {
    // rate >= 10 is purchases * 100 >= views * 10; integers keep the edges exact.
    if (views < 1) return Performance::poor;
    if (purchases * 100 >= views * 10) return Performance::good;
    if (purchases * 100 >= views * 5) return Performance::fair;
    return Performance::poor;
}

QString categoryLabel(PosterCategory category) {
    return toTitleCase(categoryName(category));
}

QString categoryName(PosterCategory category) {
    return QString(enumName(category));
}

}  // namespace UploadFigures
