/*
 * Checks the pure functions that translate between Qt values and Firestore's REST JSON, with no
 * network involved. The codec tests send values through encoding and decoding, feed in wire forms
 * written by hand, and check that bad input on either side is reported with the right code. The
 * write tests compare whole request objects, since the mask, the precondition and the transforms
 * together decide what a write does to a document. The last test covers paths, URLs and queries,
 * which decide where a request goes.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

#include "platform/firebase/core/firebase_exception.h"
#include "platform/firebase/field_value.h"
#include "platform/firebase/firestore/paths.h"
#include "platform/firebase/firestore/query.h"
#include "platform/firebase/firestore/value_codec.h"
#include "platform/firebase/firestore/write_builder.h"

using namespace kv::firebase;

namespace {

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Goes through JSON text and not just the object in memory, so a type that the text form loses
// shows up as a difference.
QVariant roundTrip(const QVariant& value) {
    return decodeValueJson(json(encodeValue(value)));
}

// Gives the code of a FirebaseException, or "no error" when the action returns normally. An
// exception of another type passes through and fails the test.
QString codeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FirebaseException& e) {
        return e.code();
    }
    return QStringLiteral("no error");
}

// The 250 milliseconds are deliberate: a codec that dropped fractions of a second would pass with
// a whole second.
const QDateTime kNoon(QDate(2024, 3, 1), QTime(12, 30, 0, 250), Qt::UTC);

}  // namespace

TEST(FirestoreCodec, EveryKindSurvivesTheWireWithItsOwnType) {
    const QVariantMap nested{{QStringLiteral("n"), QVariant::fromValue(qint64(1))},
                             {QStringLiteral("list"), QVariantList{QStringLiteral("a"), 2.5}}};
    // The type is listed apart from the value because QVariant treats numbers of different types
    // as equal: 5 and 5.0 compare equal, yet they must stay distinct in Firestore.
    struct Case {
        const char* name;
        QVariant value;
        QMetaType::Type type;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: sent as a JSON number it could
    // come back as 9007199254740992. The bytes row gives its length because the data begins with a
    // zero byte, which would otherwise end the string at once.
    const Case cases[] = {
        {"integer 5", QVariant::fromValue(qint64(5)), QMetaType::LongLong},
        {"double 5.0", QVariant(5.0), QMetaType::Double},
        {"large integer", QVariant::fromValue(qint64(9007199254740993LL)), QMetaType::LongLong},
        {"text", QVariant(QStringLiteral("héllo")), QMetaType::QString},
        {"text that looks like a number", QVariant(QStringLiteral("150")), QMetaType::QString},
        {"bool", QVariant(false), QMetaType::Bool},
        {"null", QVariant::fromValue(nullptr), QMetaType::Nullptr},
        {"timestamp", QVariant(kNoon), QMetaType::QDateTime},
        {"bytes", QVariant(QByteArray("\x00\xff", 2)), QMetaType::QByteArray},
        {"map with list", QVariant(nested), QMetaType::QVariantMap},
        {"empty list", QVariant(QVariantList()), QMetaType::QVariantList},
        {"empty map", QVariant(QVariantMap()), QMetaType::QVariantMap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant back = roundTrip(c.value);
        EXPECT_EQ(back.metaType().id(), c.type);
        // For null the type check above already says everything, so the values are not compared.
        if (c.type != QMetaType::Nullptr) {
            EXPECT_EQ(back, c.value);
        }
    }
    // An int given by code reads back as the one integer type.
    EXPECT_EQ(roundTrip(QVariant(7)).metaType().id(), QMetaType::LongLong);
    // NaN is not equal to itself, so it cannot go in the table and is tested with isnan.
    EXPECT_TRUE(std::isnan(roundTrip(QVariant(std::nan(""))).toDouble()));
    // JSON has no number for infinity, so this value has to travel in another form, such as the
    // text form read in the next test.
    EXPECT_EQ(roundTrip(QVariant(-INFINITY)).toDouble(), -INFINITY);
}

TEST(FirestoreCodec, ReadsTheServersWireForms) {
    struct Case {
        const char* wire;
        QVariant expected;
    };
    // For timestamps, .250999999 must give 250 ms where rounding would give 251, and .25 means 250
    // ms, not 25. 14:30 at +02:00 is the same instant as 12:30 UTC. Maps and arrays without
    // content arrive with no inner list at all.
    const Case cases[] = {
        {R"({"integerValue":"5"})", QVariant::fromValue(qint64(5))},
        {R"({"integerValue":-12})", QVariant::fromValue(qint64(-12))},
        // A double the server prints without a fraction stays a double.
        {R"({"doubleValue":5})", QVariant(5.0)},
        {R"({"doubleValue":"Infinity"})", QVariant(double(INFINITY))},
        {R"({"timestampValue":"2024-03-01T12:30:00.250999999Z"})", QVariant(kNoon)},
        // Server times carry microseconds: cut down, never rounded up past the server's time.
        {R"({"timestampValue":"2024-03-01T12:30:00.250999Z"})", QVariant(kNoon)},
        {R"({"timestampValue":"2024-03-01T14:30:00.25+02:00"})", QVariant(kNoon)},
        {R"({"timestampValue":"2024-03-01T12:30:00Z"})", QVariant(kNoon.addMSecs(-250))},
        {R"({"mapValue":{}})", QVariant(QVariantMap())},
        {R"({"arrayValue":{}})", QVariant(QVariantList())},
        {R"({"referenceValue":"projects/p/databases/(default)/documents/a/b"})",
         QVariant(QStringLiteral("projects/p/databases/(default)/documents/a/b"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        const QVariant value = decodeValueJson(c.wire);
        // Compared separately for the same reason as above: a double 5.0 decoded as the integer 5
        // would pass the value check alone.
        EXPECT_EQ(value.metaType(), c.expected.metaType());
        EXPECT_EQ(value, c.expected);
    }
    const QDateTime decoded =
        decodeValueJson(R"({"timestampValue":"2024-03-01T14:30:00+02:00"})").toDateTime();
    // QDateTime compares instants whatever the time zone, so an equality check would not notice a
    // result left at +02:00.
    EXPECT_EQ(decoded.timeSpec(), Qt::UTC);
    // The input reads 13:30 at +01:00 and is written as 12:30 in UTC, with three digits for the
    // milliseconds.
    EXPECT_EQ(formatTimestamp(kNoon.toOffsetFromUtc(3600)),
              QStringLiteral("2024-03-01T12:30:00.250Z"));
}

TEST(FirestoreCodec, RefusesWhatFirestoreCannotHoldAndReportsMalformedReplies) {
    // Firestore does not allow an array directly inside another array.
    EXPECT_EQ(codeOf([] { encodeValue(QVariantList{QVariantList{1}}); }), "invalid-argument");
    EXPECT_EQ(codeOf([] { encodeValue(QVariantList{FieldValue::serverTimestamp()}); }),
              "invalid-argument");
    // An increment is an instruction and not a value, so it has no encoding of its own; buildWrite
    // turns it into a transform instead.
    EXPECT_EQ(codeOf([] { encodeValue(FieldValue::increment(qint64(1))); }), "invalid-argument");
    EXPECT_EQ(codeOf([] { encodeValue(QVariant(QDate(2024, 1, 1))); }), "invalid-argument");
    EXPECT_EQ(codeOf([] { encodeValue(QVariant(QDateTime())); }), "invalid-argument");
    // 2^63 is one more than the largest signed 64-bit integer, the widest that Firestore stores.
    EXPECT_EQ(codeOf([] { encodeValue(QVariant::fromValue(quint64(1) << 63)); }),
              "invalid-argument");
    // In order: text after the digits, two types in one value, a thirteenth month, an unknown
    // type, an array in place of an object, and JSON that is cut off. The code is "internal" and
    // not "invalid-argument" because the reply is at fault, not the caller.
    for (const char* wire :
         {R"({"integerValue":"12x"})", R"({"stringValue":"a","integerValue":"1"})",
          R"({"timestampValue":"2024-13-01T00:00:00Z"})", R"({"weirdValue":1})", "[]", "{"}) {
        SCOPED_TRACE(wire);
        EXPECT_EQ(codeOf([&] { decodeValueJson(wire); }), "internal");
    }
}

// One map with plain, nested and sentinel values goes through the different kinds of write. Each
// time the sentinels must leave the fields and become transforms, while the mask and the
// precondition depend on the kind.
TEST(FirestoreWrites, MaskPreconditionAndTransformsFollowTheKindOfWrite) {
    const QString name = QStringLiteral("projects/p/databases/(default)/documents/users/u1");
    const QVariantMap data{
        {QStringLiteral("displayName"), QStringLiteral("Ann")},
        {QStringLiteral("prefs"),
         QVariantMap{{QStringLiteral("theme"), QStringLiteral("dark")},
                     {QStringLiteral("seen-at"), FieldValue::serverTimestamp()}}},
        {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()},
        {QStringLiteral("views"), FieldValue::increment(qint64(2))},
    };
    // The order is that of the sorted map keys. The hyphen in "seen-at" means that this part of
    // the path must be quoted with backticks, and the integer 2 travels as text.
    const QJsonArray transforms{
        QJsonObject{{"fieldPath", "prefs.`seen-at`"}, {"setToServerValue", "REQUEST_TIME"}},
        QJsonObject{{"fieldPath", "updatedAt"}, {"setToServerValue", "REQUEST_TIME"}},
        QJsonObject{{"fieldPath", "views"}, {"increment", QJsonObject{{"integerValue", "2"}}}},
    };
    // What is left after the sentinels are taken out: "prefs" keeps its theme and loses "seen-at".
    const QJsonObject fields{
        {"displayName", QJsonObject{{"stringValue", "Ann"}}},
        {"prefs",
         QJsonObject{{"mapValue",
                      QJsonObject{{"fields", QJsonObject{{"theme", QJsonObject{{"stringValue",
                                                                                "dark"}}}}}}}}}};

    const QJsonObject set = buildWrite({WriteKind::Set, "users/u1", data}, name);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(set.value("update").toObject(), (QJsonObject{{"name", name}, {"fields", fields}}));
    // With no mask the write replaces the whole document, and with no precondition it may also
    // create it.
    EXPECT_FALSE(set.contains("updateMask"));
    EXPECT_FALSE(set.contains("currentDocument"));
    EXPECT_EQ(set.value("updateTransforms").toArray(), transforms);

    // A merge names every leaf, so the other fields of "prefs" stay.
    const QJsonObject merge = buildWrite({WriteKind::Merge, "users/u1", data}, name);
    // "seen-at", "updatedAt" and "views" are absent because transforms write them. A field that is
    // in the mask but not in the data would be deleted.
    EXPECT_EQ(merge.value("updateMask").toObject(),
              (QJsonObject{{"fieldPaths", QJsonArray{"displayName", "prefs.theme"}}}));
    EXPECT_EQ(merge.value("updateTransforms").toArray(), transforms);

    // Only sentinels: still a mask (empty), or the write would clear the document.
    const QJsonObject onlyTransforms = buildWrite(
        {WriteKind::Merge, "users/u1", {{"lastLogin", FieldValue::serverTimestamp()}}}, name);
    EXPECT_TRUE(onlyTransforms.contains("updateMask"));
    EXPECT_EQ(onlyTransforms.value("updateMask").toObject(),
              (QJsonObject{{"fieldPaths", QJsonArray()}}));
    // With nothing but a sentinel there are no plain values to send, so the key is left out
    // altogether.
    EXPECT_FALSE(onlyTransforms.value("update").toObject().contains("fields"));

    // In an update a dotted key is a path: "prefs.theme" changes that leaf and leaves the rest of
    // "prefs" alone. The exists precondition makes the write fail on a missing document instead of
    // creating one.
    const QJsonObject update =
        buildWrite({WriteKind::Update,
                    "users/u1",
                    {{"prefs.theme", "light"}, {"score", FieldValue::increment(0.5)}}},
                   name);
    EXPECT_EQ(update.value("updateMask").toObject(),
              (QJsonObject{{"fieldPaths", QJsonArray{"prefs.theme"}}}));
    EXPECT_EQ(update.value("currentDocument").toObject(), (QJsonObject{{"exists", true}}));
    // A double increment is a JSON number, unlike the integer one above, which is text.
    EXPECT_EQ(update.value("updateTransforms").toArray(),
              (QJsonArray{QJsonObject{{"fieldPath", "score"},
                                      {"increment", QJsonObject{{"doubleValue", 0.5}}}}}));
    // The dotted key has to be unfolded into a nested map here; a field literally called
    // "prefs.theme" would not match the mask.
    EXPECT_EQ(
        update.value("update").toObject().value("fields").toObject().value("prefs").toObject(),
        (QJsonObject{{"mapValue",
                      QJsonObject{{"fields", QJsonObject{{"theme", QJsonObject{{"stringValue",
                                                                                "light"}}}}}}}}));

    // The opposite precondition to an update: the write fails if the document is already there.
    const QJsonObject create = buildWrite({WriteKind::Create, "users/u1", {{"a", 1}}}, name);
    EXPECT_EQ(create.value("currentDocument").toObject(), (QJsonObject{{"exists", false}}));
    EXPECT_EQ(buildWrite({WriteKind::Delete, "users/u1", {}}, name),
              (QJsonObject{{"delete", name}}));
}

TEST(FirestorePaths, SegmentsUrlsAndQueries) {
    // A document path alternates collection and id, so it has an even number of segments.
    EXPECT_EQ(documentSegments("users/u1/purchases/p1"),
              (QStringList{"users", "u1", "purchases", "p1"}));
    // In order: empty, an odd number of segments, an empty segment, a reserved name, and a leading
    // slash, which makes the first segment empty.
    for (const char* bad : {"", "users", "users//x", "users/..", "/users/u1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(codeOf([&] { documentSegments(QString::fromUtf8(bad)); }), "invalid-argument");
    }
    // Two segments name a document; a collection path has an odd number.
    EXPECT_EQ(codeOf([] { collectionSegments("users/u1"); }), "invalid-argument");

    // The host ends in a slash, which must not turn into a double slash in the URLs below.
    const DocumentsRoot root(QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("demo"));
    // Each segment is encoded by itself, so the slash inside the id becomes %2F and does not split
    // the path. The é becomes its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(root.url({"users", "a b?#/é"}).toEncoded(),
              "http://127.0.0.1:1/v1/projects/demo/databases/(default)/documents/users/"
              "a%20b%3F%23%2F%C3%A9");
    // The suffix follows "documents" directly; a slash in between would make it a path segment.
    EXPECT_EQ(root.url({}, ":commit").toEncoded(),
              "http://127.0.0.1:1/v1/projects/demo/databases/(default)/documents:commit");
    EXPECT_EQ(root.relativePath("projects/demo/databases/(default)/documents/users/u1"),
              "users/u1");

    // The last segment becomes the collectionId in the query, and those before it name the parent
    // document.
    const Query single =
        Query("users/u1/purchases").where("updatedAt", FilterOp::GreaterThan, kNoon);
    EXPECT_EQ(single.parentSegments(), (QStringList{"users", "u1"}));
    // A single condition is sent as a bare fieldFilter. Two or more need the compositeFilter that
    // the next query checks.
    EXPECT_EQ(
        single.structuredQuery(),
        (QJsonObject{
            {"from", QJsonArray{QJsonObject{{"collectionId", "purchases"}}}},
            {"where",
             QJsonObject{{"fieldFilter",
                          QJsonObject{{"field", QJsonObject{{"fieldPath", "updatedAt"}}},
                                      {"op", "GREATER_THAN"},
                                      {"value", QJsonObject{{"timestampValue",
                                                             "2024-03-01T12:30:00.250Z"}}}}}}}}));
    // The `true` passed to orderBy asks for descending order.
    const QJsonObject composite = Query("movies")
                                      .where("genre", FilterOp::Equal, "Drama")
                                      .where("price", FilterOp::LessThan, 100)
                                      .orderBy("price", true)
                                      .limit(3)
                                      .structuredQuery();
    EXPECT_EQ(composite.value("where")
                  .toObject()
                  .value("compositeFilter")
                  .toObject()
                  .value("filters")
                  .toArray()
                  .size(),
              2);
    EXPECT_EQ(composite.value("orderBy").toArray().first().toObject().value("direction"),
              "DESCENDING");
    EXPECT_EQ(composite.value("limit"), 3);
    // A top-level collection has no parent document, so its query runs directly under the
    // documents root.
    EXPECT_TRUE(Query("movies").parentSegments().isEmpty());
}
