// The dashboard's figures: compact counts at their rounding edges, a title's age, the
// performance dot at its thresholds and the statistics of a list.

#include "app/screens/admin/upload/upload_figures.h"

#include <gtest/gtest.h>

#include "app/models/posters/movie.h"

namespace {

using UploadFigures::Performance;

// The unit is chosen from the count before rounding, so 999950 is still in thousands and reads
// 1000.0K, while 1000000 is the first count in millions. Halves go up: 1250 is 1.25 thousand and
// gives 1.3K, where plain printf rounding of the exact 1.25 would give 1.2. Counts under a
// thousand, negatives included, are printed whole.
TEST(UploadFigures, CompactCountsRoundHalfUpToOneDecimal) {
    const std::pair<qint64, const char*> cases[] = {
        {-5, "-5"},          {0, "0"},
        {999, "999"},        {1000, "1.0K"},
        {1249, "1.2K"},      {1250, "1.3K"},
        {1500, "1.5K"},      {12000, "12.0K"},
        {999949, "999.9K"},  {999950, "1000.0K"},
        {999999, "1000.0K"}, {1000000, "1.0M"},
        {1049999, "1.0M"},   {1050000, "1.1M"},
        {2000000, "2.0M"},   {123456789, "123.5M"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(UploadFigures::compactCount(n), text) << n;
}

// Months are whole days divided by 30, and they begin only above 30 whole days: 30 days and 86399
// seconds is still 30 days, 31 and 45 days are one month, 60 days are two. Less than an hour, a
// time ahead of now and an invalid QDateTime share one text.
TEST(UploadFigures, AgeCountsWholeDaysThenHoursAndNeverTheFuture) {
    // A fixed UTC time keeps the result free of the machine's clock and of daylight saving shifts.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const auto ago = [&](qint64 seconds) { return now.addSecs(-seconds); };
    const std::pair<QDateTime, const char*> cases[] = {
        {ago(60 * 86'400), "2 months ago"},
        {ago(45 * 86'400), "1 months ago"},
        {ago(31 * 86'400), "1 months ago"},
        {ago(30 * 86'400 + 86'399), "30 days ago"},
        {ago(86'400), "1 days ago"},
        {ago(86'399), "23 hours ago"},
        {ago(3 * 3'600), "3 hours ago"},
        {ago(20 * 60), "Just now"},
        {now, "Just now"},
        {now.addSecs(5 * 86'400), "Just now"},
        {QDateTime(), "Just now"},
    };
    for (const auto& [createdAt, text] : cases)
        EXPECT_EQ(UploadFigures::age(createdAt, now), text) << createdAt.toString().toStdString();
}

TEST(UploadFigures, ThePerformanceDotChangesAtExactlyTenAndFivePercent) {
    struct Case {
        qint64 views;
        qint64 purchases;
        Performance expected;
    };
    const Case cases[] = {
        {0, 0, Performance::poor},  {0, 3, Performance::poor},  {20, 2, Performance::good},
        {21, 2, Performance::fair}, {40, 2, Performance::fair}, {41, 2, Performance::poor},
        {1, 5, Performance::good},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UploadFigures::performance(c.views, c.purchases), c.expected)
            << c.views << " views, " << c.purchases << " purchases";
}

Movie movie(const QString& id, PosterStatus status, qint64 views, qint64 price = 0,
            qint64 purchases = 0) {
    Movie m;
    m.id = id;
    m.status = status;
    m.views = views;
    m.price = price;
    m.purchases = purchases;
    return m;
}

TEST(UploadFigures, StatsCountDistinctIdsAndAddUpEveryEntry) {
    // Ten movies, three of them public, ten views each, one priced 100 with four purchases.
    QList<Movie> movies;
    // Only m9 has a price, so revenue is 4 * 100 = 400; the 7 purchases of the free titles add
    // nothing.
    for (int i = 0; i < 10; ++i)
        movies.append(movie(QStringLiteral("m%1").arg(i),
                            i < 3 ? PosterStatus::Public : PosterStatus::premium, 10,
                            i == 9 ? 100 : 0, i == 9 ? 4 : 7));
    QVariantMap stats = UploadFigures::stats(PosterCategory::movies, movies);
    EXPECT_EQ(stats.value("category").toString(), "Movies");
    EXPECT_EQ(stats.value("totalUploads").toLongLong(), 10);
    EXPECT_EQ(stats.value("published").toLongLong(), 3);
    EXPECT_EQ(stats.value("totalViews").toLongLong(), 100);
    EXPECT_EQ(stats.value("totalRevenue").toLongLong(), 400);

    // A second entry with a known id is one upload more in nothing but the sums.
    movies.append(movie(QStringLiteral("m0"), PosterStatus::Public, 5, 50, 2));
    // The same movies go in under another category to show that it sets just the label. Published
    // counts entries, not ids, so it rises to 4; views grow by 5 and revenue by 2 * 50.
    stats = UploadFigures::stats(PosterCategory::series, movies);
    EXPECT_EQ(stats.value("category").toString(), "Series");
    EXPECT_EQ(stats.value("totalUploads").toLongLong(), 10);
    EXPECT_EQ(stats.value("published").toLongLong(), 4);
    EXPECT_EQ(stats.value("totalViews").toLongLong(), 105);
    EXPECT_EQ(stats.value("totalRevenue").toLongLong(), 500);

    stats = UploadFigures::stats(PosterCategory::collections, QList<Movie>());
    EXPECT_EQ(stats.value("category").toString(), "Collections");
    for (const char* key : {"totalUploads", "published", "totalViews", "totalRevenue"})
        EXPECT_EQ(stats.value(key).toLongLong(), 0) << key;
}

}  // namespace
