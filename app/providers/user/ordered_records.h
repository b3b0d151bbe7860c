/*
 * Pairs a list of ids, which holds the order, with a hash, which holds the records; insert, remove
 * and clear change both, so the two hold the same ids.
 */
#pragma once

// Records by id in insertion order: replacing a record keeps its place.

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

template <typename T>
class OrderedRecords {
public:
    void insert(const QString& id, T record) {
        // Tested before the hash is written; afterwards a new id would look known and never reach
        // the list.
        if (!byId_.contains(id)) order_.append(id);
        byId_.insert(id, std::move(record));
    }
    [[nodiscard]] std::optional<T> value(const QString& id) const {
        const auto found = byId_.constFind(id);
        if (found == byId_.constEnd()) return std::nullopt;
        return *found;
    }
    [[nodiscard]] bool contains(const QString& id) const { return byId_.contains(id); }
    [[nodiscard]] qsizetype size() const { return order_.size(); }
    [[nodiscard]] bool isEmpty() const { return order_.isEmpty(); }
    [[nodiscard]] const QList<QString>& ids() const { return order_; }
    [[nodiscard]] QList<T> values() const {
        QList<T> out;
        out.reserve(order_.size());
        for (const QString& id : order_) out.append(byId_.value(id));
        return out;
    }
    void remove(const QString& id) {
        // An unknown id skips the linear search of the list. An id that is removed and inserted
        // again goes to the end.
        if (byId_.remove(id)) order_.removeOne(id);
    }
    void clear() {
        order_.clear();
        byId_.clear();
    }

private:
    QList<QString> order_;
    QHash<QString, T> byId_;
};
