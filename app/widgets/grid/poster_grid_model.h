#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QThreadPool>
#include <utility>

#include "app/utils/record_list.h"

// The cells of a catalogue grid: the holder's current list followed by placeholder cells.
// A new list resets the model (a list shares its records, so a reset costs no
// record copy, and a long list the model held last is freed on a pool thread); placeholders are
// inserted and removed as rows, so that adding them while the holder loads keeps the view's scroll
// position. Delegates read the records with at(row).
class PosterGridModelBase : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] virtual int itemCount() const = 0;
    [[nodiscard]] int skeletonCount() const { return skeletons_; }
    [[nodiscard]] bool isSkeleton(int row) const { return row >= itemCount(); }

    // Adds or removes cells at the end until `count` placeholders follow the items.
    void setSkeletonCount(int count);

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : itemCount() + skeletons_;
    }
    // Asked once per cell by every layout of the view: kept to a bounds check.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        if (parent.isValid() || column != 0 || row < 0 || row >= itemCount() + skeletons_)
            return {};
        return createIndex(row, 0);
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    int skeletons_ = 0;
};

template <typename T>
class PosterGridModel : public PosterGridModelBase {
public:
    using PosterGridModelBase::PosterGridModelBase;
    static constexpr qsizetype kFreeOnPoolFrom = 512;

    // Resets only when the list differs from the one shown (a holder notifies for its
    // loading flag too, with the same list).
    void setItems(const RecordList<T>& items) {
        if (items.isSharedWith(items_)) return;
        beginResetModel();
        RecordList<T> old = std::exchange(items_, items);
        endResetModel();
        // Freeing tens of thousands of records would hold the UI thread for milliseconds at
        // every keystroke of a search; their texts are shared with atomic counts, so any
        // thread may drop them.
        if (old.records().size() >= kFreeOnPoolFrom && old.records().isDetached()) {
            QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old = {}; });
        }
    }
    [[nodiscard]] const RecordList<T>& items() const { return items_; }
    [[nodiscard]] const T& at(int row) const { return items_.at(row); }
    [[nodiscard]] int itemCount() const override { return static_cast<int>(items_.size()); }

private:
    RecordList<T> items_;
};
