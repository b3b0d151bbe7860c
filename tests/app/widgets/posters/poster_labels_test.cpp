// The texts and numbers of the poster cards: the NEW rule, the watch percentage, prices and
// ratings.

#include "app/widgets/posters/poster_labels.h"

#include <gtest/gtest.h>

namespace {

// Every case is measured against this fixed moment, which is passed into isNewRelease, so the
// results do not depend on the machine's clock.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
constexpr qint64 kHour = 60 * 60;
constexpr qint64 kDay = 24 * kHour;

// The age is cut to whole days before it is compared: 7 days 23 hours counts as 7 and is still
// new, while exactly 8 days is not. A date ahead of kNow is new however far off it is, and an
// invalid QDateTime is never new.
TEST(PosterLabels, NewCountsWholeDaysTruncatedAndTheFutureAsNew) {
    struct Case {
        const char* name;
        QDateTime createdAt;
        bool isNew;
    };
    const Case cases[] = {
        {"now", kNow, true},
        {"exactly 7 days ago", kNow.addSecs(-7 * kDay), true},
        {"7 days 23 hours ago", kNow.addSecs(-8 * kDay + kHour), true},
        {"exactly 8 days ago", kNow.addSecs(-8 * kDay), false},
        {"a year ago", kNow.addYears(-1), false},
        {"3 days ahead", kNow.addSecs(3 * kDay), true},
        {"a year ahead", kNow.addYears(1), true},
        {"no time", QDateTime(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PosterLabels::isNewRelease(c.createdAt, kNow), c.isNew) << c.name;
    }
}

// The progress is clamped to 0..1 first and then cut, not rounded: 0.456 gives 45 and 0.999 gives
// 99, so 100 appears only from 1.0 upwards. 1.3 clamps to 1.0, and a missing or negative progress
// counts as 0.
TEST(PosterLabels, WatchedPercentIsTheClampedProgressTruncated) {
    struct Case {
        std::optional<double> progress;
        int percent;
        double clamped;
    };
    const Case cases[] = {
        {0.456, 45, 0.456}, {0.999, 99, 0.999}, {std::nullopt, 0, 0.0}, {1.3, 100, 1.0},
        {-0.2, 0, 0.0},     {0.0, 0, 0.0},      {1.0, 100, 1.0},        {0.5, 50, 0.5},
    };
    for (const Case& c : cases) {
        // An empty optional must not be dereferenced, so that case gets a word as its name.
        const std::string name = c.progress ? std::to_string(*c.progress) : "none";
        EXPECT_EQ(PosterLabels::watchedPercent(c.progress), c.percent) << name;
        EXPECT_DOUBLE_EQ(PosterLabels::clampedProgress(c.progress), c.clamped) << name;
    }
    EXPECT_EQ(PosterLabels::watchedText(0.456), QStringLiteral("45% watched"));
}

TEST(PosterLabels, PricesRatingsAndNames) {
    EXPECT_EQ(PosterLabels::priceBadge(0), QStringLiteral("FREE"));
    EXPECT_EQ(PosterLabels::priceBadge(150), QStringLiteral("KES 150"));
    EXPECT_EQ(PosterLabels::priceText(0), QStringLiteral("Free"));
    EXPECT_EQ(PosterLabels::priceText(1200), QStringLiteral("KES 1200"));

    // A rating has at least one decimal but is not rounded to one: 4 becomes "4.0", and 3.25 keeps
    // both of its digits.
    EXPECT_EQ(PosterLabels::rating(4), QStringLiteral("4.0"));
    EXPECT_EQ(PosterLabels::rating(4.5), QStringLiteral("4.5"));
    EXPECT_EQ(PosterLabels::rating(0), QStringLiteral("0.0"));
    EXPECT_EQ(PosterLabels::rating(3.25), QStringLiteral("3.25"));

    // An empty list gives a placeholder name. Otherwise each word is recased, capitals lowered
    // too, so "DJ MO" becomes "Dj Mo".
    EXPECT_EQ(PosterLabels::djNames({}), QStringLiteral("Dj Unknown"));
    EXPECT_EQ(PosterLabels::djNames({"dj afro", "DJ MO"}), QStringLiteral("Dj Afro, Dj Mo"));
    EXPECT_EQ(PosterLabels::movieCount(3), QStringLiteral("3 Movies"));
}

}  // namespace
