// The cutting of a section's JSON array into runs parsed on their own: whatever the run size
// and however the text is fed, the runs read as an array exactly when the whole text does,
// and they hold its elements in order.

#include "app/services/json_array_runs.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <QByteArray>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// The elements of `text` read whole, minified; nullopt when it is no JSON array.
std::optional<std::vector<std::string>> wholeElements(const QByteArray& text) {
    simdjson::dom::parser parser;
    simdjson::dom::array items;
    if (parser.parse(text.constData(), size_t(text.size())).get(items)) return std::nullopt;
    std::vector<std::string> out;
    for (const auto item : items) out.push_back(simdjson::minify(item));
    return out;
}

// The same through runs of about `runBytes`, fed `piece` bytes at a time.
std::optional<std::vector<std::string>> runElements(const QByteArray& text, qsizetype runBytes,
                                                    qsizetype piece) {
    JsonArrayRuns splitter(runBytes);
    std::vector<QByteArrayView> views;
    std::vector<QByteArray> runs;
    for (qsizetype at = 0; at < text.size() && !splitter.failed(); at += piece) {
        const qsizetype size = std::min(piece, text.size() - at);
        std::copy_n(text.constData() + at, size, splitter.room(size));
        splitter.commit(size, views);
        for (const QByteArrayView view : views)
            runs.push_back(QByteArray("[") + view.toByteArray() + QByteArray("]"));
        views.clear();
    }
    if (!splitter.finish()) return std::nullopt;
    std::vector<std::string> out;
    for (const QByteArray& run : runs) {
        const std::optional<std::vector<std::string>> elements = wholeElements(run);
        if (!elements || elements->empty()) return std::nullopt;
        out.insert(out.end(), elements->begin(), elements->end());
    }
    return out;
}

TEST(JsonArrayRuns, RunsReadAsTheWholeTextDoesAtEveryRunSizeAndPiece) {
    const std::vector<std::pair<const char*, QByteArray>> texts{
        {"empty array", "[]"},
        {"spaced empty array", " \n[ \t]\r\n "},
        {"numbers", "[1,2.5,-3e2,true,false,null]"},
        {"objects", R"([{"id":"a","n":1},{"id":"b","list":[1,[2,{"x":3}]]}])"},
        {"brackets and commas inside texts", R"([{"a":"},{\"},{"},{"b":"]","c":"[,"}])"},
        {"escaped backslashes before quotes", R"(["a\\","b\\\"c\\\\",{"k\\":"v\"\\"}])"},
        {"unicode", "[\"na\xc3\xafve \xe2\x82\xac\",\"\\u00e9\"]"},
        // Quotes at every place in the eight-byte steps that look for a text's end.
        {"long texts",
         R"(["0123456789\"abcdefgh\\","xxxxxxx\\\"yyyyyyyyyyyyyyy\"z","]],{,",)"
         R"({"a key, with ] and } in it, longer than eight":"v\"\"\"\"\"\"\"\"\""}])"},
        {"whitespace between elements", "[ 1 ,\n 2 ,\t{ \"a\" : [ ] } ]"},
        {"an empty element after a comma", "[1,]"},
        {"an empty element before a comma", "[,1]"},
        {"two commas", "[1,,2]"},
        {"two elements without a comma", "[1 2]"},
        {"an object at the top", R"({"a":1})"},
        {"a text at the top", R"("x")"},
        {"text after the array", "[1] x"},
        {"a second closing bracket", "[1]]"},
        {"mismatched brackets", "[{]}"},
        {"a brace closing the array", "[1}"},
        {"unclosed array", "[1,2"},
        {"unclosed text", R"(["abc])"},
        {"nothing", ""},
        {"only whitespace", "  "},
        {"malformed UTF-8", "[\"\xff\xfe\"]"},
        {"a bad element in the middle", R"([{"a":1},{"a":},{"a":3}])"},
    };
    for (const auto& [name, text] : texts) {
        const auto whole = wholeElements(text);
        for (const qsizetype runBytes : {1, 6, 1 << 20}) {
            for (const qsizetype piece : {qsizetype(1), qsizetype(3), text.size() + 1}) {
                SCOPED_TRACE(testing::Message()
                             << name << ", runs of " << runBytes << ", pieces of " << piece);
                EXPECT_EQ(runElements(text, runBytes, piece), whole);
            }
        }
    }
}

// Elements long enough to be skipped 64 bytes at a time, with the bytes that matter there
// (quotes, escapes, brackets inside and outside texts) moved across every place in a block
// and across the ends of the pieces fed.
TEST(JsonArrayRuns, LongElementsReadAsTheWholeTextDoesWhereverTheirBytesFall) {
    const std::vector<std::pair<const char*, QByteArray>> fillers{
        {"plain", "abc"},
        {"brackets in a text", "x]}{["},
        {"an escaped quote", R"(a\"]},b)"},
        {"an escaped backslash", R"(c\\)"},
        {"an escaped backslash and quote", R"(\\\"}\\)"},
        {"a backslash at a text's end", R"(\\)"},
    };
    for (const auto& [name, filler] : fillers) {
        QByteArray text = "[";
        for (int shift = 0; shift < 70; ++shift) {
            if (shift > 0) text += ',';
            text += R"({"k":")" + QByteArray(shift, ' ') + filler + R"(","n":[[1,{"t":")" + filler +
                    QByteArray(shift % 7, 'y') + R"("}],[]],"e":{}})";
        }
        text += ']';
        // A broken one: a closing bracket too many inside the last element.
        QByteArray broken = text;
        broken.insert(broken.size() - 2, ']');
        for (const QByteArray& whole : {text, broken}) {
            const auto expected = wholeElements(whole);
            for (const qsizetype runBytes : {qsizetype(1), qsizetype(1000)}) {
                for (const qsizetype piece : {qsizetype(37), qsizetype(64), qsizetype(4096)}) {
                    SCOPED_TRACE(testing::Message()
                                 << name << (whole == text ? "" : ", broken") << ", runs of "
                                 << runBytes << ", pieces of " << piece);
                    EXPECT_EQ(runElements(whole, runBytes, piece), expected);
                }
            }
        }
    }
}

TEST(JsonArrayRuns, ALargeArrayIsCutIntoRunsOfAboutTheSizeAsked) {
    QByteArray text = "[";
    for (int i = 0; i < 5000; ++i) {
        if (i > 0) text += ',';
        text += R"({"id":"m)" + QByteArray::number(i) + R"(","title":"a \"quoted\" ,]} title"})";
    }
    text += ']';
    JsonArrayRuns splitter(4096);
    std::vector<QByteArrayView> views;
    std::vector<qsizetype> sizes;
    for (qsizetype at = 0; at < text.size(); at += 1000) {
        const qsizetype size = std::min<qsizetype>(1000, text.size() - at);
        std::copy_n(text.constData() + at, size, splitter.room(size));
        splitter.commit(size, views);
        for (const QByteArrayView view : views) sizes.push_back(view.size());
        views.clear();
    }
    ASSERT_TRUE(splitter.finish());
    ASSERT_GT(sizes.size(), 10u);
    // Cut at the first boundary past the size: no run is much longer than the size and one
    // element.
    for (size_t i = 0; i + 1 < sizes.size(); ++i) {
        EXPECT_GE(sizes[i], 4096);
        EXPECT_LT(sizes[i], 4096 + 100);
    }
}

}  // namespace
