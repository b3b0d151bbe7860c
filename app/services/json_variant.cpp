/*
 * Copies a parsed simdjson value into Qt types by recursion: scalars convert directly, while
 * arrays and objects call the conversion again for each child, so recursion goes as deep as the
 * JSON nests.
 */
#include "app/services/json_variant.h"

#include <simdjson.h>

#include <QVariantList>
#include <QVariantMap>

namespace {

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QVariant jsonToVariant(const simdjson::dom::element& value) {
    using simdjson::dom::element_type;
    // The type is settled here, so each case can use value_unsafe(), which skips the error check.
    switch (value.type()) {
        case element_type::INT64:
            return QVariant::fromValue(qint64(value.get_int64().value_unsafe()));
        case element_type::UINT64:
            return QVariant::fromValue(quint64(value.get_uint64().value_unsafe()));
        case element_type::DOUBLE:
            return QVariant::fromValue(value.get_double().value_unsafe());
        case element_type::STRING:
            return textOf(value.get_string().value_unsafe());
        case element_type::BOOL:
            return QVariant::fromValue(value.get_bool().value_unsafe());
        case element_type::NULL_VALUE:
            return QVariant::fromValue(nullptr);
        case element_type::ARRAY: {
            const simdjson::dom::array array = value.get_array().value_unsafe();
            QVariantList list;
            // size() saturates at 0xFFFFFF, but this only reserves; append() grows the list past
            // it.
            list.reserve(static_cast<qsizetype>(array.size()));
            for (const auto item : array) list.append(jsonToVariant(item));
            return list;
        }
        case element_type::OBJECT: {
            QVariantMap map;
            const simdjson::dom::object object = value.get_object().value_unsafe();
            // insert() replaces, so the last of duplicate keys wins: {"a":1,"a":2} gives 2. The
            // map orders by key, not document order.
            for (const auto field : object)
                map.insert(textOf(field.key), jsonToVariant(field.value));
            return map;
        }
    }
    return {};
}
