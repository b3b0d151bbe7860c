// The value texts the records read and show: decimals rounded from the exact value, and
// ISO-8601 dates as the map readers and boxes hold them.

#include <gtest/gtest.h>

#include "app/models/decimal_text.h"
#include "app/models/iso_date_time.h"

namespace {

// Ties go away from zero: 0.125 is held exactly and gives 0.13, and -1.25 gives -1.3. A value that
// rounds to nothing keeps its decimals, as in "0.000".
TEST(DecimalTextTest, RoundsFromTheExactValue) {
    EXPECT_EQ(toFixedDecimals(0.125, 2), "0.13");
    EXPECT_EQ(toFixedDecimals(2.675, 2), "2.67");  // held below 2.675
    EXPECT_EQ(toFixedDecimals(-1.25, 1), "-1.3");
    EXPECT_EQ(toFixedDecimals(0, 2), "0.00");
    // A double of this size still holds the half exactly, so this is a true tie and rounds up to a
    // last digit of 1.
    EXPECT_EQ(toFixedDecimals(1e15 + 0.5, 0), "1000000000000001");
    EXPECT_EQ(toFixedDecimals(0.0004, 3), "0.000");
}

TEST(IsoDateTimeTest, ParseTable) {
    const QDate day(2024, 5, 1);
    // A text without a zone is local time; one with Z or an offset is converted to UTC, so
    // 10:20:30+03:00 becomes 07:20:30 and -0130 becomes 11:50:30. Digits past the millisecond are
    // cut. An hour of 25 or a 30 February is refused, not rolled over into the next day.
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
        // This must stop the test on a mismatch, because the lines below dereference both
        // optionals.
        ASSERT_EQ(parsed.has_value(), expected.has_value()) << text;
        if (!parsed) continue;
        EXPECT_EQ(*parsed, *expected) << text;
        // QDateTime equality compares instants, so on a machine set to UTC a local result would
        // equal a UTC one. The time spec is therefore checked separately.
        EXPECT_EQ(parsed->timeSpec(), expected->timeSpec()) << text;
    }
}

// The less common forms: year lengths chosen by what the rest allows, separators mixed,
// zones with a blank, a trailing line feed, and near misses. The UTF-8 form must agree.
TEST(IsoDateTimeTest, EdgeFormsInBothEncodings) {
    const QDate day(2024, 5, 1);
    // The last four digits of an undivided date are month and day, so "2024050101" is year 202405,
    // 1 January. An offset of +99 goes back four days and three hours, from 1 May 10:20 to 27
    // April 07:20. Year 0 is refused, and QDate has none. A small z is accepted but a small t is
    // not, and one final line feed passes where two do not.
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
        // The same bytes go in twice, once decoded to UTF-16 and once raw, so a non-ASCII
        // character is one unit in the first form and several in the second. The named string
        // keeps the view's storage alive.
        const QString utf16 = QString::fromUtf8(text);
        const std::optional<QDateTime> parsed[] = {parseIsoDateTime(QStringView(utf16)),
                                                   parseIsoDateTime(std::string_view(text))};
        for (const std::optional<QDateTime>& result : parsed) {
            // Both results face the same expectation, which also proves that the two overloads
            // agree with each other.
            ASSERT_EQ(result.has_value(), expected.has_value()) << text;
            if (!result) continue;
            EXPECT_EQ(*result, *expected) << text;
            EXPECT_EQ(result->timeSpec(), expected->timeSpec()) << text;
        }
    }
}

}  // namespace
