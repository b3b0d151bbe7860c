#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/ui/navigation/route_settings.h"

class QWidget;

namespace kv {

// Makes a route's screen. The settings are those of the route that will show it; a screen
// can also read them later through Route::of(this)->settings().
using ScreenBuilder = std::function<std::unique_ptr<QWidget>(const RouteSettings& settings)>;

// Named screen builders, kept in the order they were added.
class RouteTable {
public:
    RouteTable() = default;
    RouteTable(std::initializer_list<std::pair<QString, ScreenBuilder>> entries);

    void add(const QString& name, ScreenBuilder builder);
    [[nodiscard]] const ScreenBuilder* find(const QString& name) const;
    [[nodiscard]] bool contains(const QString& name) const { return find(name) != nullptr; }
    [[nodiscard]] QStringList names() const;
    [[nodiscard]] int size() const { return int(entries_.size()); }

private:
    std::vector<std::pair<QString, ScreenBuilder>> entries_;
};

}  // namespace kv
