#pragma once

// The figures of the upload dashboard: compact counts, a title's age, the performance dot
// and the statistics of a tab's list. Pure functions, kept apart from the painting.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "app/models/posters/poster_enums.h"

namespace UploadFigures {

// 999 "999", 1000 "1.0K", 1250 "1.3K", 999999 "1000.0K", 2000000 "2.0M": one decimal,
// a half rounding up. Below 1000 (negatives included) the plain number.
[[nodiscard]] QString compactCount(qint64 n);

// "3 months ago", "1 days ago", "5 hours ago" or "Just now", from the whole days and hours
// between `createdAt` and `now`; a time in the future or unset is "Just now".
[[nodiscard]] QString age(const QDateTime& createdAt, const QDateTime& now);

enum class Performance { good, fair, poor };
// Purchases per 100 views: 10 or more good, 5 or more fair, else poor (also without views).
[[nodiscard]] Performance performance(qint64 views, qint64 purchases);

// "Movies", "Series", "Collections".
[[nodiscard]] QString categoryLabel(PosterCategory category);
// "movies", "series", "collections".
[[nodiscard]] QString categoryName(PosterCategory category);

// The keys of the statistics map.
inline const QString kCategory = QStringLiteral("category");
inline const QString kTotalUploads = QStringLiteral("totalUploads");
inline const QString kPublished = QStringLiteral("published");
inline const QString kTotalViews = QStringLiteral("totalViews");
inline const QString kTotalRevenue = QStringLiteral("totalRevenue");

// The statistics of `items`, a holder's current list: distinct ids count once among the
// uploads; the other figures add up every entry of the list.
template <typename Items>
[[nodiscard]] QVariantMap stats(PosterCategory category, const Items& items) {
    QHash<QString, bool> ids;
    qint64 published = 0;
    qint64 views = 0;
    qint64 revenue = 0;
    for (const auto& item : items) {
        ids.insert(item.id, true);
        if (item.status == PosterStatus::Public) ++published;
        views += item.views;
        revenue += item.purchases * item.price;
    }
    return {{kCategory, categoryLabel(category)},
            {kTotalUploads, qint64(ids.size())},
            {kPublished, published},
            {kTotalViews, views},
            {kTotalRevenue, revenue}};
}

}  // namespace UploadFigures
