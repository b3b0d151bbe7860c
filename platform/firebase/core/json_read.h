#pragma once

// Small helpers over the simdjson DOM for reading service replies. Internal to the
// REST clients: elements refer into their parser, which must outlive them.

#include <simdjson.h>

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>
#include <string_view>

namespace kv::firebase::json {

// Parses `body`; nullopt when it is not JSON.
std::optional<simdjson::dom::element> parse(simdjson::dom::parser& parser, const QByteArray& body);

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The member `key` of an object, or nullopt when absent (or `object` is no object).
std::optional<simdjson::dom::element> member(simdjson::dom::element object, std::string_view key);

// The text member `key`, or `fallback` when it is absent or not a text.
QString text(simdjson::dom::element object, std::string_view key, const QString& fallback = {});

// Plain JSON as QVariants: integers qint64, other numbers double, objects QVariantMap,
// null QVariant::fromValue(nullptr).
QVariant toVariant(simdjson::dom::element value);

}  // namespace kv::firebase::json
