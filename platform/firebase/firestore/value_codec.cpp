/*
 * Converts QVariants into Firestore's value JSON and back. Encoding runs through encodeValue,
 * which branches on the metatype id and calls itself again for array items and map fields.
 * Decoding mirrors it in decodeValue, which branches on the one key of each object in a parsed
 * simdjson tree. A value that cannot be encoded throws "invalid-argument", a reply that cannot be
 * read throws "internal", so callers can tell bad input from a bad answer. One bad value deep
 * inside a map or list aborts the whole conversion.
 */
#include "platform/firebase/firestore/value_codec.h"

#include <QJsonArray>
#include <QMetaType>
#include <QRegularExpression>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <cmath>
#include <limits>

#include "platform/firebase/core/firebase_exception.h"
#include "platform/firebase/core/json_read.h"
#include "platform/firebase/field_value.h"

namespace kv::firebase {

namespace {

[[noreturn]] void invalidArgument(const QString& what) {
    throw FirestoreException(QStringLiteral("invalid-argument"), what);
}

[[noreturn]] void malformed(const QString& what) {
    throw FirestoreException(QStringLiteral("internal"),
                             QStringLiteral("Malformed value: ") + what);
}

// encodeValue returns only objects made here, so each has exactly one key, the form decodeValue
// insists on.
QJsonObject kind(const char* name, QJsonValue value) {
    return QJsonObject{{QLatin1String(name), value}};
}

// JSON numbers cannot express NaN or the infinities, so these leave as the texts that decodeDouble
// looks for.
QJsonObject encodeDouble(double value) {
    if (std::isnan(value)) return kind("doubleValue", QStringLiteral("NaN"));
    if (std::isinf(value)) {
        return kind("doubleValue",
                    value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
    }
    return kind("doubleValue", value);
}

QJsonObject encodeArray(const QVariantList& items) {
    QJsonArray values;
    for (const QVariant& item : items) {
        const int type = item.metaType().id();
        // Only a list directly inside a list is refused: [[1]] throws, while [{"a": [1]}] encodes
        // because a map stands between the two.
        if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
            invalidArgument(QStringLiteral("Nested arrays are not supported"));
        }
        // Tested before encodeValue, which would refuse the item as well, so that the message
        // names the array as the problem.
        if (FieldValue::from(item)) {
            invalidArgument(QStringLiteral("Field values are not supported inside arrays"));
        }
        values.append(encodeValue(item));
    }
    QJsonObject array;
    // An empty list is sent without "values"; decodeValue reads that absence back as an empty
    // list.
    if (!values.isEmpty()) array.insert(QStringLiteral("values"), values);
    return kind("arrayValue", array);
}

QJsonObject encodeMap(const QVariantMap& fields) {
    QJsonObject map;
    if (!fields.isEmpty()) map.insert(QStringLiteral("fields"), encodeFields(fields));
    return kind("mapValue", map);
}

QVariantMap toMap(const QVariantHash& hash) {
    QVariantMap map;
    for (auto it = hash.begin(); it != hash.end(); ++it) map.insert(it.key(), it.value());
    return map;
}

std::string_view stringOf(const simdjson::dom::element& element, const char* kindName) {
    std::string_view text;
    // simdjson's get() returns an error code, so a true condition means the element is not a
    // string. The view handed back points into the parser's memory and must be copied before the
    // parser goes away.
    if (element.get_string().get(text)) malformed(QString::fromLatin1(kindName));
    return text;
}

// Takes a JSON number as well as the decimal text that encodeValue writes. The number is tried
// first; a text fails that read and is parsed below.
QVariant decodeInteger(const simdjson::dom::element& element) {
    int64_t number = 0;
    if (!element.get_int64().get(number)) return QVariant::fromValue(qint64(number));
    bool ok = false;
    const qint64 parsed = json::toQString(stringOf(element, "integerValue")).toLongLong(&ok);
    // Reached by texts such as "12abc" or "9223372036854775808", one above the largest qint64.
    if (!ok) malformed(QStringLiteral("integerValue"));
    return QVariant::fromValue(parsed);
}

QVariant decodeDouble(const simdjson::dom::element& element) {
    double number = 0;
    // simdjson also reads a whole JSON number such as 3 as a double, so a doubleValue stays a
    // double when it was written without a fraction.
    if (!element.get_double().get(number)) return QVariant(number);
    const std::string_view text = stringOf(element, "doubleValue");
    if (text == "NaN") return QVariant(std::numeric_limits<double>::quiet_NaN());
    if (text == "Infinity") return QVariant(std::numeric_limits<double>::infinity());
    if (text == "-Infinity") return QVariant(-std::numeric_limits<double>::infinity());
    bool ok = false;
    const double parsed = json::toQString(text).toDouble(&ok);
    if (!ok) malformed(QStringLiteral("doubleValue"));
    return QVariant(parsed);
}

}  // namespace

QJsonObject encodeValue(const QVariant& value) {
    // Comes before the switch so that a sentinel is reported as misplaced and not as an
    // unsupported type. buildWrite takes sentinels out of maps before it encodes them.
    if (FieldValue::from(value)) {
        invalidArgument(QStringLiteral("A field value can only stand in a document write"));
    }
    switch (value.metaType().id()) {
        // Only an untyped QVariant or a nullptr becomes null. A null QString still has the QString
        // type and is written as an empty stringValue.
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return kind("nullValue", QJsonValue::Null);
        case QMetaType::Bool:
            return kind("booleanValue", value.toBool());
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
            // Sent as text because a reader that holds JSON numbers as doubles loses digits above
            // 2^53: 9007199254740993 would turn into 9007199254740992.
            return kind("integerValue", QString::number(value.toLongLong()));
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong number = value.toULongLong();
            // Checked while still unsigned, since a conversion to qint64 would wrap to a negative
            // number. 9223372036854775807 passes and the next integer throws.
            if (number > qulonglong(std::numeric_limits<qint64>::max())) {
                invalidArgument(QStringLiteral("Integer out of the 64-bit range"));
            }
            return kind("integerValue", QString::number(number));
        }
        case QMetaType::Float:
        case QMetaType::Double:
            return encodeDouble(value.toDouble());
        case QMetaType::QString:
            return kind("stringValue", value.toString());
        case QMetaType::QDateTime: {
            const QDateTime time = value.toDateTime();
            // An invalid QDateTime would format to an empty text, so it is stopped here.
            if (!time.isValid()) invalidArgument(QStringLiteral("Invalid timestamp"));
            return kind("timestampValue", formatTimestamp(time));
        }
        case QMetaType::QByteArray:
            return kind("bytesValue", QString::fromLatin1(value.toByteArray().toBase64()));
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return encodeArray(value.toList());
        case QMetaType::QVariantMap:
            return encodeMap(value.toMap());
        case QMetaType::QVariantHash:
            return encodeMap(toMap(value.toHash()));
        default:
            invalidArgument(QStringLiteral("Unsupported field value of type %1")
                                .arg(QString::fromLatin1(value.metaType().name())));
    }
}

// Keys are used as plain field names: a dot in "a.b" is part of the name here, unlike in the keys
// of an update.
QJsonObject encodeFields(const QVariantMap& fields) {
    QJsonObject encoded;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        encoded.insert(it.key(), encodeValue(it.value()));
    return encoded;
}

QVariant decodeValue(const simdjson::dom::element& value) {
    simdjson::dom::object object;
    // The size is looked at only once the object has been read. An empty object is refused too,
    // which keeps the dereference of begin() below valid.
    if (value.get_object().get(object) || object.size() != 1)
        malformed(QStringLiteral("not one kind"));
    const auto [key, inner] = *object.begin();
    if (key == "nullValue") return QVariant::fromValue(nullptr);
    if (key == "booleanValue") {
        bool flag = false;
        if (inner.get_bool().get(flag)) malformed(QStringLiteral("booleanValue"));
        return QVariant(flag);
    }
    if (key == "integerValue") return decodeInteger(inner);
    if (key == "doubleValue") return decodeDouble(inner);
    if (key == "stringValue") return QVariant(json::toQString(stringOf(inner, "stringValue")));
    if (key == "timestampValue") {
        const QString text = json::toQString(stringOf(inner, "timestampValue"));
        auto time = parseTimestamp(text);
        if (!time) malformed(QStringLiteral("timestampValue ") + text);
        return QVariant(*time);
    }
    if (key == "bytesValue") {
        const std::string_view text = stringOf(inner, "bytesValue");
        return QVariant(QByteArray::fromBase64(QByteArray(text.data(), qsizetype(text.size()))));
    }
    if (key == "referenceValue")
        return QVariant(json::toQString(stringOf(inner, "referenceValue")));
    if (key == "geoPointValue") {
        double latitude = 0, longitude = 0;
        // A coordinate that is absent or not a number counts as 0, so {"latitude": 10} gives 10
        // and 0 instead of an error.
        if (auto lat = json::member(inner, "latitude"); lat && lat->get_double().get(latitude))
            latitude = 0;
        if (auto lng = json::member(inner, "longitude"); lng && lng->get_double().get(longitude))
            longitude = 0;
        return QVariantMap{{QStringLiteral("latitude"), latitude},
                           {QStringLiteral("longitude"), longitude}};
    }
    if (key == "arrayValue") {
        QVariantList items;
        if (auto values = json::member(inner, "values")) {
            simdjson::dom::array array;
            if (values->get_array().get(array)) malformed(QStringLiteral("arrayValue"));
            // Nesting is not checked on this side; the rule against arrays in arrays is applied
            // only when encoding.
            for (simdjson::dom::element item : array) items.append(decodeValue(item));
        }
        return items;
    }
    if (key == "mapValue") {
        if (auto fields = json::member(inner, "fields")) return decodeFields(*fields);
        return QVariantMap();
    }
    // A kind not listed above is an error, so a new one has to be added here before documents that
    // hold it can be read.
    malformed(QStringLiteral("unknown kind ") + json::toQString(key));
}

QVariantMap decodeFields(const simdjson::dom::element& fields) {
    simdjson::dom::object object;
    if (fields.get_object().get(object)) malformed(QStringLiteral("fields"));
    QVariantMap decoded;
    // The result is ordered by key, not as on the wire, and a repeated key keeps its last value.
    for (const auto [key, value] : object) decoded.insert(json::toQString(key), decodeValue(value));
    return decoded;
}

QVariant decodeValueJson(const QByteArray& text) {
    // The parser owns the memory that the root element points into, so it has to outlive the
    // decodeValue call.
    simdjson::dom::parser parser;
    auto root = json::parse(parser, text);
    if (!root) malformed(QStringLiteral("not JSON"));
    return decodeValue(*root);
}

QString formatTimestamp(const QDateTime& time) {
    // The final Z is literal text, so the time must be in UTC before it is formatted: 14:30 at
    // +02:00 is written as 12:30 with Z.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

std::optional<QDateTime> parseTimestamp(QStringView text) {
    // Checks the shape only; whether the numbers form a real date and time is decided below. Group
    // 7 holds the fraction digits without the dot, group 8 the zone.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?([Zz]|[+-]\d{2}:\d{2})$)"));
    const auto match = pattern.match(text.toString());
    if (!match.hasMatch()) return std::nullopt;
    auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // The fraction is padded or cut to three digits before it is read as milliseconds: "5" becomes
    // "500", and "123987" becomes "123". Without the padding ".5" would count as 5 ms.
    const QTime clock(number(4), number(5), number(6),
                      match.capturedView(7).isEmpty()
                          ? 0
                          : match.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt());
    // Month 13 or hour 25 match the pattern and are turned away here.
    if (!date.isValid() || !clock.isValid()) return std::nullopt;
    QDateTime time(date, clock, Qt::UTC);
    const QStringView zone = match.capturedView(8);
    if (zone != u"Z" && zone != u"z") {
        // An offset says how far the local time is ahead of UTC, so it is subtracted: 12:00+02:00
        // gives 120 minutes, adds -7200 seconds and ends at 10:00 UTC.
        const int sign = zone.front() == u'-' ? -1 : 1;
        const int minutes = zone.mid(1, 2).toInt() * 60 + zone.mid(4, 2).toInt();
        time = time.addSecs(-sign * minutes * 60);
    }
    return time;
}

}  // namespace kv::firebase
