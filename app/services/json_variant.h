#pragma once

#include <QVariant>

namespace simdjson::dom {
class element;
}

// A parsed JSON value as a QVariant: integers as qint64 (quint64 past its range), doubles,
// texts, booleans, null as nullptr, arrays as QVariantList and objects as QVariantMap.
[[nodiscard]] QVariant jsonToVariant(const simdjson::dom::element& value);
