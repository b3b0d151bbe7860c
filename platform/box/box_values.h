#pragma once

// The C++ forms of the typed values a box holds. A stored value is a QVariant of:
//   null         QVariant()                        (written also for std::nullptr_t)
//   1 integer    qint64 (written from any integer type)
//   2 double     double (written also from float)
//   3 bool       bool
//   4 text       QString
//   5 bytes      QByteArray
//   6 7 8 9      QList<qint64>, QList<double>, QList<bool>, QStringList (the declared type
//                decides: a QVariantList of texts is written as 10, never as 9)
//   10 list      QVariantList
//   11 map       kv::BoxMap (written also from QVariantMap and QVariantHash)
//   12           kv::BoxReferenceList
//   16 18        QDateTime (16 reads as local time; 18 keeps UTC or local)
//   17           kv::BoxBigInteger
//   32-255       the value type of a registered adapter
// boxValueAs<T>() reads a stored value as T and accepts the equivalent forms.

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>
#include <QVariantMap>
#include <concepts>
#include <limits>
#include <optional>
#include <utility>

#include "platform/box/box_key.h"

namespace kv {

// An insertion-ordered map of typed values. Inserting a key already present replaces its
// value in place.
class BoxMap {
public:
    using Entry = std::pair<QVariant, QVariant>;

    BoxMap() = default;
    static BoxMap fromVariantMap(const QVariantMap& map);

    void insert(const QVariant& key, const QVariant& value);
    [[nodiscard]] QVariant value(const QVariant& key) const;
    [[nodiscard]] bool contains(const QVariant& key) const;
    [[nodiscard]] qsizetype size() const { return entries_.size(); }
    [[nodiscard]] const QList<Entry>& entries() const { return entries_; }
    // nullopt when a key is not a text.
    [[nodiscard]] std::optional<QVariantMap> toVariantMap() const;

private:
    QList<Entry> entries_;
};

// Type 12: keys of records in another box. Kept as stored; the store does not resolve it.
struct BoxReferenceList {
    QString boxName;
    QList<BoxKey> keys;
};

// Type 17: an integer of any size as its decimal text ("-123"), at most 255 characters.
struct BoxBigInteger {
    QByteArray decimal;
    friend bool operator==(const BoxBigInteger&, const BoxBigInteger&) = default;
};

namespace detail {
template <typename T>
struct IsQList : std::false_type {};
template <typename T>
struct IsQList<QList<T>> : std::true_type {
    using Element = T;
};
}  // namespace detail

// The stored value `v` as T: the exact type; an integer type from a stored integer in its
// range; a QStringList (or any QList<E>) from a QVariantList whose elements are all E; a
// QVariantMap from a BoxMap with text keys. nullopt for a null value or any other type.
template <typename T>
[[nodiscard]] std::optional<T> boxValueAs(const QVariant& v) {
    if constexpr (std::same_as<T, QVariant>) {
        return v;
    } else {
        if (v.metaType() == QMetaType::fromType<T>()) return *static_cast<const T*>(v.constData());
        if constexpr (std::integral<T> && !std::same_as<T, bool>) {
            if (v.metaType() == QMetaType::fromType<qint64>()) {
                const qint64 n = *static_cast<const qint64*>(v.constData());
                if (std::in_range<T>(n)) return static_cast<T>(n);
            }
        } else if constexpr (detail::IsQList<T>::value) {
            using E = typename detail::IsQList<T>::Element;
            if (v.metaType() == QMetaType::fromType<QVariantList>()) {
                const auto& list = *static_cast<const QVariantList*>(v.constData());
                T out;
                out.reserve(list.size());
                for (const QVariant& element : list) {
                    auto converted = boxValueAs<E>(element);
                    if (!converted) return std::nullopt;
                    out.append(std::move(*converted));
                }
                return out;
            }
        } else if constexpr (std::same_as<T, QVariantMap>) {
            if (v.metaType() == QMetaType::fromType<BoxMap>()) {
                return static_cast<const BoxMap*>(v.constData())->toVariantMap();
            }
        }
        return std::nullopt;
    }
}

// The type name of a stored value, for messages ("null" for a null value).
[[nodiscard]] QString boxTypeName(const QVariant& v);

}  // namespace kv

Q_DECLARE_METATYPE(kv::BoxMap)
Q_DECLARE_METATYPE(kv::BoxReferenceList)
Q_DECLARE_METATYPE(kv::BoxBigInteger)
