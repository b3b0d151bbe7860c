/*
 * Checks the ValueKind that MapView reports for each sort of value and the conversions that go
 * with it. The first test parses one JSON document and walks it twice, directly and as a variant
 * map, expecting identical answers. The second covers values that exist only on the variant side,
 * such as timestamps, byte arrays and field sentinels.
 */
#include "app/models/map_view/map_view.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include "platform/firebase/field_value.h"
#include "tests/app/support/json_source.h"

namespace {

using kv::test::JsonSource;

// The value under "huge" is 2^64 - 1, which does not fit a signed 64-bit integer. "int" and
// "double" are equal in value and differ only in the written fraction, which must be enough to
// tell the kinds apart.
const char* kDocument = R"({
    "int": 150, "double": 150.0, "negative": -7, "huge": 18446744073709551615,
    "text": "150", "bool": true, "null": null,
    "list": [1, "a", null], "map": {"inner": 2.5}
})";

struct KindCase {
    const char* key;
    ValueKind kind;
};

// Both sources must agree on every kind: a reader written once behaves the same over them.
TEST(MapView, KindsAgreeAcrossJsonAndVariantSources) {
    const JsonSource json(kDocument);
    const MapView fromJson = json.view();
    const MapView fromVariant = MapView::fromVariantMap(json.variantMap());
    const KindCase cases[] = {
        {"int", ValueKind::Int},        {"double", ValueKind::Double}, {"negative", ValueKind::Int},
        {"huge", ValueKind::Int},       {"text", ValueKind::Text},     {"bool", ValueKind::Bool},
        {"null", ValueKind::Null},      {"list", ValueKind::List},     {"map", ValueKind::Map},
        {"absent", ValueKind::Missing},
    };
    for (const MapView& view : {fromJson, fromVariant}) {
        for (const KindCase& c : cases) {
            EXPECT_EQ(view.value(c.key).kind(), c.kind) << c.key;
        }
        EXPECT_EQ(view.value("int").toInt(), 150);
        EXPECT_EQ(view.value("double").toDouble(), 150.0);
        EXPECT_EQ(view.value("negative").toInt(), -7);
        // The kind stays Int, but the value is clamped to the largest qint64 instead of wrapping
        // round to -1.
        EXPECT_EQ(view.value("huge").toInt(), std::numeric_limits<qint64>::max());
        EXPECT_EQ(view.value("text").toText(), "150");
        EXPECT_TRUE(view.value("text").textEquals(QLatin1StringView("150")));
        // A mere prefix must not count as equal.
        EXPECT_FALSE(view.value("text").textEquals(QLatin1StringView("15")));
        EXPECT_TRUE(view.value("bool").toBool());

        const QList<ValueView> list = view.value("list").toList();
        ASSERT_EQ(list.size(), 3);
        EXPECT_EQ(list[0].kind(), ValueKind::Int);
        EXPECT_EQ(list[1].toText(), "a");
        EXPECT_EQ(list[2].kind(), ValueKind::Null);
        EXPECT_EQ(view.value("map").toMap().value("inner").toDouble(), 2.5);
        // A key holding null is present. contains tells it from a missing key, just as the kinds
        // Null and Missing do.
        EXPECT_TRUE(view.contains("null"));
        EXPECT_FALSE(view.contains("absent"));
    }
}

TEST(MapView, VariantOnlyKinds) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    const MapView view = MapView::fromVariantMap({
        {"stamp", when},
        {"sentinel", kv::firebase::FieldValue::serverTimestamp()},
        {"texts", QStringList{"x", "y"}},
        {"int32", 5},
        {"float", 2.5f},
        {"nullptr", QVariant::fromValue(nullptr)},
        {"bytes", QByteArray("ab")},
    });
    EXPECT_EQ(view.value("stamp").kind(), ValueKind::Timestamp);
    EXPECT_EQ(view.value("stamp").toTimestamp(), when);
    // An unresolved server time is no timestamp.
    EXPECT_EQ(view.value("sentinel").kind(), ValueKind::Other);
    // A QStringList is a list like any other, and its items are read as text.
    EXPECT_EQ(view.value("texts").kind(), ValueKind::List);
    EXPECT_EQ(view.value("texts").toList().at(1).toText(), "y");
    EXPECT_EQ(view.value("int32").kind(), ValueKind::Int);
    EXPECT_EQ(view.value("float").kind(), ValueKind::Double);
    // A wrapped nullptr counts as Null, the same as a JSON null.
    EXPECT_EQ(view.value("nullptr").kind(), ValueKind::Null);
    // Bytes are not taken for text, even when they hold readable characters.
    EXPECT_EQ(view.value("bytes").kind(), ValueKind::Other);
}

}  // namespace
