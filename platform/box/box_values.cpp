/*
 * Implements BoxMap as a list of pairs searched from the front, so lookups and inserts take time
 * linear in its size, and names value types for messages.
 */
#include "platform/box/box_values.h"

namespace kv {

BoxMap BoxMap::fromVariantMap(const QVariantMap& map) {
    BoxMap out;
    out.entries_.reserve(map.size());
    // The keys of a QVariantMap are unique, so entries are appended without the search insert
    // makes.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.entries_.append({it.key(), it.value()});
    return out;
}

void BoxMap::insert(const QVariant& key, const QVariant& value) {
    for (Entry& entry : entries_) {
        // QVariant's == converts between numeric types, so without the type test integer 1 and
        // double 1.0 would be one key.
        if (entry.first.metaType() == key.metaType() && entry.first == key) {
            entry.second = value;
            return;
        }
    }
    entries_.append({key, value});
}

QVariant BoxMap::value(const QVariant& key) const {
    for (const Entry& entry : entries_) {
        if (entry.first.metaType() == key.metaType() && entry.first == key) return entry.second;
    }
    // A missing key and a stored null look alike here; contains tells them apart.
    return {};
}

bool BoxMap::contains(const QVariant& key) const {
    for (const Entry& entry : entries_) {
        if (entry.first.metaType() == key.metaType() && entry.first == key) return true;
    }
    return false;
}

std::optional<QVariantMap> BoxMap::toVariantMap() const {
    QVariantMap out;
    for (const Entry& entry : entries_) {
        if (entry.first.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
        // The result is sorted by key, so insertion order is lost.
        out.insert(entry.first.toString(), entry.second);
    }
    return out;
}

QString boxTypeName(const QVariant& v) {
    if (!v.isValid() || v.metaType() == QMetaType::fromType<std::nullptr_t>()) {
        return QStringLiteral("null");
    }
    return QString::fromLatin1(v.metaType().name());
}

}  // namespace kv
