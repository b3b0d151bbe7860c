#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <type_traits>

namespace kv {

// A list model over plain records, for views whose delegates paint the records themselves:
// data() answers nothing, a delegate reads at(row). Setting a new list resets the model;
// updating it keeps the rows that stay.
template <typename T>
class ValueListModel : public QAbstractListModel {
public:
    explicit ValueListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setItems(QList<T> items) {
        beginResetModel();
        items_ = std::move(items);
        endResetModel();
    }

    // Sets `items` without a reset: a row whose key (`keyOf`, hashable) comes again, in the
    // same order, stays the same row and is reported changed; the others are removed and
    // inserted. A view's current row and selection follow the rows that stay (a reset drops
    // them), so a list can be refilled from inside its own click or key handler.
    template <typename KeyOf>
    void updateItems(QList<T> items, KeyOf keyOf) {
        using Key = std::decay_t<std::invoke_result_t<KeyOf&, const T&>>;
        // An old row stays while its key still comes further on in the new list.
        QHash<Key, qsizetype> last;
        for (qsizetype i = 0; i < items.size(); ++i) last.insert(keyOf(items.at(i)), i);
        qsizetype row = 0;
        qsizetype next = 0;
        while (row < items_.size() || next < items.size()) {
            if (row < items_.size() && next < items.size()) {
                const Key old = keyOf(items_.at(row));
                if (old == keyOf(items.at(next))) {
                    items_[row++] = std::move(items[next++]);
                    continue;
                }
                if (last.value(old, -1) > next) {
                    insertAt(row++, std::move(items[next++]));
                    continue;
                }
            }
            if (row < items_.size()) {
                removeAt(row);
            } else {
                insertAt(row++, std::move(items[next++]));
            }
        }
        if (!items_.isEmpty()) emit dataChanged(index(0), index(rowCount() - 1));
    }

    [[nodiscard]] const QList<T>& items() const { return items_; }
    [[nodiscard]] const T& at(int row) const { return items_.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    void insertAt(qsizetype row, T item) {
        beginInsertRows({}, int(row), int(row));
        items_.insert(row, std::move(item));
        endInsertRows();
    }
    void removeAt(qsizetype row) {
        beginRemoveRows({}, int(row), int(row));
        items_.removeAt(row);
        endRemoveRows();
    }

    QList<T> items_;
};

}  // namespace kv
