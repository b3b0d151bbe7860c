#pragma once

// Firestore's Value JSON (REST v1) and the QVariants documents are read into and written
// from. Each kind stays distinct:
//
//   nullValue        <-> QVariant::fromValue(nullptr) (an invalid QVariant also encodes as null)
//   booleanValue     <-> bool
//   integerValue     <-> qint64 (int, uint and small quint64 encode too); a decimal text
//   doubleValue      <-> double (float encodes too); NaN and the infinities as texts
//   stringValue      <-> QString
//   timestampValue   <-> QDateTime, decoded in UTC; encoded as RFC 3339 UTC with ms
//   bytesValue       <-> QByteArray (base64 on the wire)
//   arrayValue       <-> QVariantList (QStringList encodes too); no array inside an array
//   mapValue         <-> QVariantMap (QVariantHash encodes too)
//   referenceValue    -> QString (the document's full name)
//   geoPointValue     -> QVariantMap {"latitude", "longitude"}
//
// Field-value sentinels (server timestamp, increment) are not values: the write builder
// turns them into transforms before encoding, and encodeValue refuses them.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace simdjson::dom {
class element;
}  // namespace simdjson::dom

namespace kv::firebase {

// Throws FirestoreException "invalid-argument" for a value Firestore cannot hold.
QJsonObject encodeValue(const QVariant& value);
// A document's "fields" object.
QJsonObject encodeFields(const QVariantMap& fields);

// Throws FirestoreException "internal" for a malformed value.
QVariant decodeValue(const simdjson::dom::element& value);
QVariantMap decodeFields(const simdjson::dom::element& fields);
// The same from JSON text (tests, and callers holding a raw reply).
QVariant decodeValueJson(const QByteArray& json);

// RFC 3339 in UTC with milliseconds: "2024-03-01T12:30:00.250Z".
QString formatTimestamp(const QDateTime& time);
// Any RFC 3339 form (0-9 fractional digits, "Z" or an offset); the result is UTC and
// keeps milliseconds, the digits after them cut off (never rounded up: a server time read
// here is never later than the server's). Nullopt for anything else.
std::optional<QDateTime> parseTimestamp(QStringView text);

}  // namespace kv::firebase
