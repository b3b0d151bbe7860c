/*
 * Checks small text helpers against fixed expectations: media ids joined by colons, image and
 * avatar paths, short number forms and letter case. A test passes a value in and compares the text
 * or parts that come out. The path test also sets an environment variable for part of its run, and
 * the helper has to see it at the time of the call.
 */
#include <gtest/gtest.h>

#include "app/utils/media_utils.h"
#include "app/utils/number_formatter.h"
#include "app/utils/parsed_media_id.h"
#include "app/utils/string_casing.h"
#include "platform/config/deployment.h"

namespace {

TEST(ParsedMediaIdTest, ParseTable) {
    using Parts = std::array<std::optional<QString>, 3>;
    // A part that is present but empty stays an empty text, and a part that is absent is nullopt:
    // "c1:" gives c1, empty, none. Parts after the third are dropped.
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
    // With one side empty the separator is left out too. The result m9 then parses as a first id,
    // so which side it came from is lost.
    EXPECT_EQ(ParsedMediaId::create("", "m9"), "m9");
    EXPECT_EQ(ParsedMediaId::create("", ""), "");
}

TEST(MediaUtilsTest, Paths) {
    const QString base = QString::fromUtf8(kv::deployment::kPublicBucketUrl);
    ASSERT_TRUE(base.endsWith("/file/korvane-public"));
    EXPECT_EQ(MediaUtils::fullImagePath("https://cdn.example/x.jpg"), "https://cdn.example/x.jpg");
    EXPECT_EQ(MediaUtils::fullImagePath("posters/x.jpg"), base + "/posters/x.jpg");
    // An http address is not taken as complete and gets the base in front, unlike the https one
    // above.
    EXPECT_EQ(MediaUtils::fullImagePath("http://cdn.example/x.jpg"),
              base + "/http://cdn.example/x.jpg");
    EXPECT_EQ(MediaUtils::fullImagePath(""), base + "/");

    // Posters come from the same bucket as the library files, moved by the same setting.
    qputenv("KORVANE_PUBLIC_BUCKET_URL", "http://127.0.0.1:9/file/korvane-public/");
    // The setting ends in a slash, yet only one slash comes before the path.
    EXPECT_EQ(MediaUtils::fullImagePath("posters/x.jpg"),
              "http://127.0.0.1:9/file/korvane-public/posters/x.jpg");
    // Environment changes last for the whole process, so the setting is removed for later tests.
    qunsetenv("KORVANE_PUBLIC_BUCKET_URL");

    EXPECT_EQ(MediaUtils::fullAvatarPath("assets/profile/a.webp"), "assets/profile/a.webp");
    EXPECT_EQ(MediaUtils::fullAvatarPath("Profile_r2_c2.webp"),
              "assets/profile/Profile_r2_c2.webp");
}

TEST(NumberFormatterTest, CompactTable) {
    // The unit is picked before rounding, so 999999 is 999.999 thousand and becomes 1000.0K, not
    // 1M. Exact multiples lose the decimal, and -5000 is below 1000 and stays as it is.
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

TEST(StringCasingTest, TitleAndSentenceCase) {
    EXPECT_EQ(toTitleCase("hello  wORLD"), "Hello  World");
    EXPECT_EQ(toTitleCase(""), "");
    // The tab does not start a new word as a space does, so mIX after it becomes mix.
    EXPECT_EQ(toTitleCase(" dj\tmIX "), " Dj\tmix ");
    // Upper-casing ß gives two letters, so the result can be longer than the input.
    EXPECT_EQ(toTitleCase(QString::fromUtf8("ßaa éCOLE")), QString::fromUtf8("SSaa École"));
    EXPECT_EQ(toSentenceCase("hELLO world"), "Hello world");
    EXPECT_EQ(toSentenceCase(""), "");
}

}  // namespace
