/*
 * Keeps screen builders in a vector searched from the front by exact name. The list constructor
 * goes through add(), so a repeated name keeps its first position but takes the last builder.
 */
#include "toolkit/ui/navigation/route_table.h"

namespace kv {

RouteTable::RouteTable(std::initializer_list<std::pair<QString, ScreenBuilder>> entries) {
    for (const auto& [name, builder] : entries) add(name, builder);
}

void RouteTable::add(const QString& name, ScreenBuilder builder) {
    for (auto& entry : entries_) {
        if (entry.first == name) {
            entry.second = std::move(builder);
            return;
        }
    }
    entries_.emplace_back(name, std::move(builder));
}

// The pointer leads into the vector, so adding a new name can invalidate it.
const ScreenBuilder* RouteTable::find(const QString& name) const {
    for (const auto& entry : entries_) {
        if (entry.first == name) return &entry.second;
    }
    return nullptr;
}

QStringList RouteTable::names() const {
    QStringList names;
    names.reserve(int(entries_.size()));
    for (const auto& entry : entries_) names.append(entry.first);
    return names;
}

}  // namespace kv
