#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

namespace kv {

// What a navigation request carries: the route's name, query string included, and at most
// one arguments object.
struct RouteSettings {
    QString name;
    QVariant arguments;

    // The name's path, without query or fragment ("/a?b=1" gives "/a").
    [[nodiscard]] QString path() const;

    // The argument when it holds exactly a T (no conversion: a QString is not an int).
    template <typename T>
    [[nodiscard]] std::optional<T> argumentAs() const {
        if (arguments.metaType() != QMetaType::fromType<T>()) return std::nullopt;
        return arguments.value<T>();
    }
};

}  // namespace kv
