#include <gtest/gtest.h>

#include "app/utils/decimal_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/media_utils.h"
#include "app/utils/number_formatter.h"
#include "app/utils/parsed_media_id.h"
#include "app/utils/string_casing.h"
#include "platform/config/deployment.h"

namespace {

TEST(ParsedMediaIdTest, ParseTable) {
    using Parts = std::array<std::optional<QString>, 3>;
    const std::pair<std::optional<QString>, Parts> cases[] = {
        {QString("m1"), {QString("m1"), std::nullopt, std::nullopt}},
        {QString("s1:sea1:e1"), {QString("s1"), QString("sea1"), QString("e1")}},
        {QString("a:b:c:d"), {QString("a"), QString("b"), QString("c")}},
        {QString(""), {QString(""), std::nullopt, std::nullopt}},
        {QString("a::c"), {QString("a"), QString(""), QString("c")}},
        {QString("c1:"), {QString("c1"), QString(""), std::nullopt}},
        {std::nullopt, {std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto& [text, parts] : cases) {
        const ParsedMediaId parsed = ParsedMediaId::parse(text);
        EXPECT_EQ(parsed.firstId, parts[0]) << text.value_or("<none>").toStdString();
        EXPECT_EQ(parsed.secondId, parts[1]) << text.value_or("<none>").toStdString();
        EXPECT_EQ(parsed.thirdId, parts[2]) << text.value_or("<none>").toStdString();
    }
    EXPECT_EQ(ParsedMediaId::parse(QString("m1")).toString(),
              "ParsedMediaId(firstId: m1, secondId: null, thirdId: null)");
}

TEST(ParsedMediaIdTest, Create) {
    EXPECT_EQ(ParsedMediaId::create("c1", "m9"), "c1:m9");
    EXPECT_EQ(ParsedMediaId::create("c1", ""), "c1");
    EXPECT_EQ(ParsedMediaId::create("", "m9"), "m9");
    EXPECT_EQ(ParsedMediaId::create("", ""), "");
}

TEST(MediaUtilsTest, Paths) {
    const QString base = QString::fromUtf8(kv::deployment::kPublicBucketUrl);
    ASSERT_TRUE(base.endsWith("/file/korvane-public"));
    EXPECT_EQ(MediaUtils::fullImagePath("https://cdn.example/x.jpg"), "https://cdn.example/x.jpg");
    EXPECT_EQ(MediaUtils::fullImagePath("posters/x.jpg"), base + "/posters/x.jpg");
    EXPECT_EQ(MediaUtils::fullImagePath("http://cdn.example/x.jpg"),
              base + "/http://cdn.example/x.jpg");
    EXPECT_EQ(MediaUtils::fullImagePath(""), base + "/");

    // Posters come from the same bucket as the library files, moved by the same setting.
    qputenv("KORVANE_PUBLIC_BUCKET_URL", "http://127.0.0.1:9/file/korvane-public/");
    EXPECT_EQ(MediaUtils::fullImagePath("posters/x.jpg"),
              "http://127.0.0.1:9/file/korvane-public/posters/x.jpg");
    qunsetenv("KORVANE_PUBLIC_BUCKET_URL");

    EXPECT_EQ(MediaUtils::fullAvatarPath("assets/profile/a.webp"), "assets/profile/a.webp");
    EXPECT_EQ(MediaUtils::fullAvatarPath("Profile_r2_c2.webp"),
              "assets/profile/Profile_r2_c2.webp");
}

TEST(NumberFormatterTest, CompactTable) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {-5000, "-5000"},
        {1000, "1K"},
        {1050, "1.1K"},  // 1.05 is held slightly above 1.05
        {1250, "1.3K"},  // an exact tie rounds up
        {1350, "1.4K"},
        {1500, "1.5K"},
        {1950, "1.9K"},  // 1.95 is held slightly below 1.95
        {999999, "1000.0K"},
        {1234567, "1.2M"},
        {1999999, "2.0M"},
        {2000000000, "2B"},
        {5'000'000'000'000'000, "5000T"},
        {std::numeric_limits<qint64>::max(), "9223372.0T"},
    };
    for (const auto& [n, expected] : cases) EXPECT_EQ(NumberFormatter::format(n), expected) << n;
}

TEST(DecimalTextTest, RoundsFromTheExactValue) {
    EXPECT_EQ(toFixedDecimals(0.125, 2), "0.13");
    EXPECT_EQ(toFixedDecimals(2.675, 2), "2.67");  // held below 2.675
    EXPECT_EQ(toFixedDecimals(-1.25, 1), "-1.3");
    EXPECT_EQ(toFixedDecimals(0, 2), "0.00");
    EXPECT_EQ(toFixedDecimals(1e15 + 0.5, 0), "1000000000000001");
    EXPECT_EQ(toFixedDecimals(0.0004, 3), "0.000");
}

TEST(StringCasingTest, TitleAndSentenceCase) {
    EXPECT_EQ(toTitleCase("hello  wORLD"), "Hello  World");
    EXPECT_EQ(toTitleCase(""), "");
    EXPECT_EQ(toTitleCase(" dj\tmIX "), " Dj\tmix ");
    EXPECT_EQ(toTitleCase(QString::fromUtf8("ßaa éCOLE")), QString::fromUtf8("SSaa École"));
    EXPECT_EQ(toSentenceCase("hELLO world"), "Hello world");
    EXPECT_EQ(toSentenceCase(""), "");
}

TEST(IsoDateTimeTest, ParseTable) {
    const QDate day(2024, 5, 1);
    const std::pair<const char*, std::optional<QDateTime>> cases[] = {
        {"2024-05-01", QDateTime(day, QTime(0, 0), Qt::LocalTime)},
        {"20240501", QDateTime(day, QTime(0, 0), Qt::LocalTime)},
        {"2024-05-01T10:20", QDateTime(day, QTime(10, 20), Qt::LocalTime)},
        {"2024-05-01 10:20:30.123456", QDateTime(day, QTime(10, 20, 30, 123), Qt::LocalTime)},
        {"2024-05-01T10:20:30.5Z", QDateTime(day, QTime(10, 20, 30, 500), Qt::UTC)},
        {"2024-05-01T10:20:30+03:00", QDateTime(day, QTime(7, 20, 30), Qt::UTC)},
        {"2024-05-01T10:20:30-0130", QDateTime(day, QTime(11, 50, 30), Qt::UTC)},
        {"2024-05-01T10", QDateTime(day, QTime(10, 0), Qt::LocalTime)},
        {"2024-05-01T25:00", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"2024-05-01T10:20:30 +03:00 ", std::nullopt},
        {"01/05/2024", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const std::optional<QDateTime> parsed = parseIsoDateTime(QString::fromLatin1(text));
        ASSERT_EQ(parsed.has_value(), expected.has_value()) << text;
        if (!parsed) continue;
        EXPECT_EQ(*parsed, *expected) << text;
        EXPECT_EQ(parsed->timeSpec(), expected->timeSpec()) << text;
    }
}

// The less common forms: year lengths chosen by what the rest allows, separators mixed,
// zones with a blank, a trailing line feed, and near misses. The UTF-8 form must agree.
TEST(IsoDateTimeTest, EdgeFormsInBothEncodings) {
    const QDate day(2024, 5, 1);
    const std::pair<const char*, std::optional<QDateTime>> cases[] = {
        {"2024050101", QDateTime(QDate(202405, 1, 1), QTime(0, 0), Qt::LocalTime)},
        {"202405-01", QDateTime(day, QTime(0, 0), Qt::LocalTime)},
        {"+2024-05-01", QDateTime(day, QTime(0, 0), Qt::LocalTime)},
        {"-0001-12-31T23:59", QDateTime(QDate(-1, 12, 31), QTime(23, 59), Qt::LocalTime)},
        {"20240501T102030,25z", QDateTime(day, QTime(10, 20, 30, 250), Qt::UTC)},
        {"2024-05-01T10:20:30 Z", QDateTime(day, QTime(10, 20, 30), Qt::UTC)},
        {"2024-05-01T10:20 -03", QDateTime(day, QTime(13, 20), Qt::UTC)},
        {"2024-05-01T1020+0330", QDateTime(day, QTime(6, 50), Qt::UTC)},
        {"2024-05-01T10:20:30+99", QDateTime(QDate(2024, 4, 27), QTime(7, 20, 30), Qt::UTC)},
        {"2024-05-01T10:20:30.9999999Z", QDateTime(day, QTime(10, 20, 30, 999), Qt::UTC)},
        {"2025-06-01T12:00:00.000Z", QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC)},
        {"2024-05-01\n", QDateTime(day, QTime(0, 0), Qt::LocalTime)},
        {"2024-05-01\n\n", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"2024-05-01T10:20:30+03:60", std::nullopt},
        {"2024-05-01T10:20:30+03:3", std::nullopt},
        {"2024-05-01T10:", std::nullopt},
        {"2024-05-01T10:20:30.", std::nullopt},
        {"2024-05-01Z", std::nullopt},
        {"2024-05-01t10:20", std::nullopt},
        {"2024-05-01T24:00", std::nullopt},
        {"2024-05-01T10:20:60", std::nullopt},
        {"2024-05-01T10:20:30\xc3\xa9", std::nullopt},
        {"2024-05-01T10:20:3\xef\xbc\x90", std::nullopt},  // a full-width digit
    };
    for (const auto& [text, expected] : cases) {
        const QString utf16 = QString::fromUtf8(text);
        const std::optional<QDateTime> parsed[] = {parseIsoDateTime(QStringView(utf16)),
                                                   parseIsoDateTime(std::string_view(text))};
        for (const std::optional<QDateTime>& result : parsed) {
            ASSERT_EQ(result.has_value(), expected.has_value()) << text;
            if (!result) continue;
            EXPECT_EQ(*result, *expected) << text;
            EXPECT_EQ(result->timeSpec(), expected->timeSpec()) << text;
        }
    }
}

}  // namespace
