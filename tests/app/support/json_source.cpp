/*
 * Parses JSON text with simdjson and copies it into Qt variants, recursing through arrays and
 * objects. The parsed object is only a view into the document its parser owns, so the parser has
 * to outlive it and must not parse anything else.
 */
#include "tests/app/support/json_source.h"

#include <QVariantList>
#include <stdexcept>

namespace kv::test {

// The parser lives on the heap so that its address, which object_ depends on, stays the same if
// the JsonSource is moved.
JsonSource::JsonSource(const std::string& json)
    : parser_(std::make_unique<simdjson::dom::parser>()), text_(json) {
    // Valid JSON with an array or a plain value at the top fails here too, since it cannot be read
    // as an object.
    if (parser_->parse(text_).get(object_) != simdjson::SUCCESS) {
        throw std::runtime_error("test JSON is not an object: " + json);
    }
}

QVariantMap JsonSource::variantMap() const {
    QVariantMap map;
    for (auto field : object_) {
        // QVariantMap sorts its keys, and of duplicate keys the last one wins.
        map.insert(QString::fromUtf8(field.key.data(), qsizetype(field.key.size())),
                   toVariant(field.value));
    }
    return map;
}

QVariant toVariant(const simdjson::dom::element& element) {
    namespace dom = simdjson::dom;
    // Each value_unsafe() below relies on this switch having already matched the element's type.
    switch (element.type()) {
        case dom::element_type::ARRAY: {
            QVariantList list;
            dom::array array;
            if (element.get(array) != simdjson::SUCCESS) return {};
            for (dom::element item : array) {
                list.append(toVariant(item));
            }
            return list;
        }
        case dom::element_type::OBJECT: {
            QVariantMap map;
            dom::object object;
            if (element.get(object) != simdjson::SUCCESS) return {};
            for (auto field : object) {
                map.insert(QString::fromUtf8(field.key.data(), qsizetype(field.key.size())),
                           toVariant(field.value));
            }
            return map;
        }
        case dom::element_type::INT64:
            return QVariant::fromValue<qint64>(element.get_int64().value_unsafe());
        // simdjson reports this type only for integers too large for qint64: 150 arrives as INT64,
        // 9223372036854775808 as UINT64.
        case dom::element_type::UINT64:
            return QVariant::fromValue<quint64>(element.get_uint64().value_unsafe());
        case dom::element_type::DOUBLE:
            return element.get_double().value_unsafe();
        case dom::element_type::STRING: {
            const std::string_view text = element.get_string().value_unsafe();
            // Passing the size keeps text after an embedded NUL character.
            return QString::fromUtf8(text.data(), qsizetype(text.size()));
        }
        case dom::element_type::BOOL:
            return element.get_bool().value_unsafe();
        case dom::element_type::NULL_VALUE:
            // A JSON null becomes an invalid QVariant, yet its key stays in the map, so contains()
            // still tells it from a missing one.
            return QVariant();
    }
    return {};
}

}  // namespace kv::test
