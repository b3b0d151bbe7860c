#pragma once

// Enumerations cross into maps as their bare value names and into boxes as one byte, the
// declaration index. Each enumeration describes itself with an EnumTraits specialisation:
//
//   template <> struct EnumTraits<Colour> {
//       static constexpr const char* kTypeName = "Colour";
//       static constexpr int kTypeId = 40;                 // its box adapter's type id
//       static constexpr std::array kValues{Colour::red, Colour::blue};
//       static constexpr std::array<const char*, 2> kNames{"red", "blue"};
//       static constexpr Colour kBoxDefault = Colour::red; // an unknown box byte
//   };

#include <QLatin1StringView>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <span>
#include <type_traits>

#include "app/models/map_view/map_view.h"

template <typename E>
struct EnumTraits;

// The values in declaration order.
template <typename E>
constexpr std::span<const E> enumValues() {
    return std::span<const E>(EnumTraits<E>::kValues);
}

template <typename E>
constexpr int enumIndex(E value) {
    return static_cast<int>(value);
}

// The value name, as maps carry it ("public").
template <typename E>
QLatin1StringView enumName(E value) {
    return QLatin1StringView(EnumTraits<E>::kNames[static_cast<size_t>(enumIndex(value))]);
}

// The text form: the enumeration's name, a dot and the value name ("PosterStatus.public").
template <typename E>
QString enumText(E value) {
    return QLatin1StringView(EnumTraits<E>::kTypeName) + u'.' + enumName(value);
}

// The value at a box index; an index without a value gives the enumeration's box default.
template <typename E>
E enumFromIndex(int index) {
    const auto values = enumValues<E>();
    if (index < 0 || static_cast<size_t>(index) >= values.size()) return EnumTraits<E>::kBoxDefault;
    return values[static_cast<size_t>(index)];
}

struct EnumParser {
    // The value of `values` whose name equals the text held by `value` exactly (case and
    // whole text); a value of the enumeration itself is returned as it is; anything else,
    // or a text that names no value, gives `fallback`. Never fails.
    template <typename E>
    static E parse(const ValueView& value, std::span<const std::type_identity_t<E>> values,
                   E fallback) {
        if (const QVariant* variant = value.variant();
            variant && variant->metaType() == QMetaType::fromType<E>()) {
            return *static_cast<const E*>(variant->constData());
        }
        if (value.kind() != ValueKind::Text) return fallback;
        for (E candidate : values) {
            if (value.textEquals(enumName(candidate))) return candidate;
        }
        return fallback;
    }

    template <typename E>
    static E parse(const QVariant& value, std::span<const std::type_identity_t<E>> values,
                   E fallback) {
        return parse(ValueView::fromVariant(value), values, fallback);
    }

    template <typename E>
    static E parse(const QString& value, std::span<const std::type_identity_t<E>> values,
                   E fallback) {
        return parse(ValueView::fromVariant(value), values, fallback);
    }

    template <typename E>
    static E parse(E value, std::span<const std::type_identity_t<E>>, E) {
        return value;
    }
};
