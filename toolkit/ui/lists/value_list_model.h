#pragma once

#include <QAbstractListModel>
#include <QList>

namespace kv {

// A list model over plain records, for views whose delegates paint the records themselves:
// data() answers nothing, a delegate reads at(row). Setting a new list resets the model.
template <typename T>
class ValueListModel : public QAbstractListModel {
public:
    explicit ValueListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setItems(QList<T> items) {
        beginResetModel();
        items_ = std::move(items);
        endResetModel();
    }
    [[nodiscard]] const QList<T>& items() const { return items_; }
    [[nodiscard]] const T& at(int row) const { return items_.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    QList<T> items_;
};

}  // namespace kv
