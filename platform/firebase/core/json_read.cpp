/*
 * Reads service replies through the simdjson DOM and turns them into Qt values. parse() yields the
 * root element, member() and text() pick fields out of an object, and toVariant() copies a whole
 * subtree. simdjson reports failure as an error code that converts to true, so each `if` around a
 * `.get(...)` here guards the failure path, and callers of the lookups see nullopt or the
 * fallback.
 */
#include "platform/firebase/core/json_read.h"

#include <QVariantList>
#include <QVariantMap>

namespace kv::firebase::json {

std::optional<simdjson::dom::element> parse(simdjson::dom::parser& parser, const QByteArray& body) {
    simdjson::dom::element root;
    // The root points into the parser's own buffers, so a second parse() with the same parser
    // invalidates the elements of the first.
    if (parser.parse(body.constData(), static_cast<size_t>(body.size())).get(root)) {
        return std::nullopt;
    }
    return root;
}

std::optional<simdjson::dom::element> member(simdjson::dom::element object, std::string_view key) {
    simdjson::dom::object fields;
    if (object.get_object().get(fields)) return std::nullopt;
    simdjson::dom::element value;
    if (fields.at_key(key).get(value)) return std::nullopt;
    return value;
}

QString text(simdjson::dom::element object, std::string_view key, const QString& fallback) {
    auto value = member(object, key);
    std::string_view content;
    if (!value || value->get_string().get(content)) return fallback;
    return toQString(content);
}

QVariant toVariant(simdjson::dom::element value) {
    switch (value.type()) {
        case simdjson::dom::element_type::ARRAY: {
            QVariantList items;
            for (simdjson::dom::element item : simdjson::dom::array(value))
                items.append(toVariant(item));
            return items;
        }
        case simdjson::dom::element_type::OBJECT: {
            QVariantMap map;
            for (const auto [key, item] : simdjson::dom::object(value))
                map.insert(toQString(key), toVariant(item));
            return map;
        }
        case simdjson::dom::element_type::INT64:
            return QVariant::fromValue(qint64(int64_t(value)));
        // simdjson reports UINT64 just for integers above the qint64 maximum: 9223372036854775807
        // stays a qint64, while 9223372036854775808 lands here and becomes a double, which may
        // drop low digits.
        case simdjson::dom::element_type::UINT64:
            return QVariant(double(uint64_t(value)));
        case simdjson::dom::element_type::DOUBLE:
            return QVariant(double(value));
        case simdjson::dom::element_type::STRING:
            return QVariant(toQString(std::string_view(value)));
        case simdjson::dom::element_type::BOOL:
            return QVariant(bool(value));
        case simdjson::dom::element_type::NULL_VALUE:
            break;
    }
    return QVariant::fromValue(nullptr);
}

}  // namespace kv::firebase::json
