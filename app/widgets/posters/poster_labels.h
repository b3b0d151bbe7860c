#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The short texts and numbers the poster cards show, kept apart from the painting.
namespace PosterLabels {

// "FREE" for a price of 0, else "KES <price>" (the badge of a movie card).
[[nodiscard]] QString priceBadge(qint64 price);
// "Free" for a price of 0, else "KES <price>" (the line under a collection card).
[[nodiscard]] QString priceText(qint64 price);
// A rating as its plain decimal text: the shortest form that reads back as the same number,
// with ".0" on whole numbers ("4.0", "4.5", "0.0").
[[nodiscard]] QString rating(double value);
// True when the whole days from `createdAt` to `now`, truncated toward zero, are 7 or fewer;
// a creation time in the future counts as new. An unset time is not new.
[[nodiscard]] bool isNewRelease(const QDateTime& createdAt, const QDateTime& now);
// The watch progress clamped to 0..1; no progress counts as 0.
[[nodiscard]] double clampedProgress(std::optional<double> progress);
// The clamped progress in whole percent, truncated: 0.456 gives 45, 0.999 gives 99.
[[nodiscard]] int watchedPercent(std::optional<double> progress);
// "<p>% watched".
[[nodiscard]] QString watchedText(std::optional<double> progress);
// The DJ names joined by ", ", "DJ Unknown" when there are none, title-cased.
[[nodiscard]] QString djNames(const QStringList& names);
// "<count> Movies".
[[nodiscard]] QString movieCount(qsizetype count);

}  // namespace PosterLabels
