#pragma once

#include <QList>
#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

// A read-only list of catalogue records: the records a box read gave, shared, in that order
// or in the order of a table of their positions. A filter-and-sort pass picks and orders
// positions instead of copying tens of thousands of records (each a dozen shared texts whose
// counts sit in as many cache lines), and dropping the list it replaces frees one table.
template <typename T>
class RecordList {
public:
    using Order = std::vector<qsizetype>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = qsizetype;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const RecordList* list, qsizetype at) : list_(list), at_(at) {}

        reference operator*() const { return list_->at(at_); }
        pointer operator->() const { return &list_->at(at_); }
        reference operator[](difference_type n) const { return list_->at(at_ + n); }
        const_iterator& operator++() { return ++at_, *this; }
        const_iterator operator++(int) { return {list_, at_++}; }
        const_iterator& operator--() { return --at_, *this; }
        const_iterator operator--(int) { return {list_, at_--}; }
        const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
        const_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.at_ - b.at_;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.at_ == b.at_;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.at_ <=> b.at_;
        }

    private:
        const RecordList* list_ = nullptr;
        qsizetype at_ = 0;
    };
    using iterator = const_iterator;

    RecordList() = default;
    // Every record, in the list's own order.
    RecordList(QList<T> records) : records_(std::move(records)) {}  // NOLINT: a plain list is one
    // The records at `order`'s positions of `records`, in that order.
    RecordList(QList<T> records, std::shared_ptr<const Order> order)
        : records_(std::move(records)), order_(std::move(order)) {}

    [[nodiscard]] qsizetype size() const {
        return order_ ? qsizetype(order_->size()) : records_.size();
    }
    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    [[nodiscard]] const T& at(qsizetype i) const {
        return order_ ? records_.at((*order_)[size_t(i)]) : records_.at(i);
    }
    [[nodiscard]] const T& operator[](qsizetype i) const { return at(i); }
    [[nodiscard]] const T& first() const { return at(0); }
    [[nodiscard]] const T& last() const { return at(size() - 1); }
    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, size()}; }

    // Up to `length` records from `from` (all of the rest for -1), copied out.
    [[nodiscard]] QList<T> mid(qsizetype from, qsizetype length = -1) const {
        if (!order_) return records_.mid(from, length);
        const qsizetype to =
            length < 0 ? size() : std::min(size(), from + std::max<qsizetype>(length, 0));
        QList<T> out;
        for (qsizetype i = std::max<qsizetype>(from, 0); i < to; ++i) out.append(at(i));
        return out;
    }
    [[nodiscard]] QList<T> toList() const { return order_ ? mid(0) : records_; }

    // The records this list reads from, in the order they were read, and its own order
    // (null: theirs).
    [[nodiscard]] const QList<T>& records() const { return records_; }
    [[nodiscard]] const std::shared_ptr<const Order>& order() const { return order_; }

    // The same records in the same order, without comparing one.
    [[nodiscard]] bool isSharedWith(const RecordList& other) const {
        return records_.isSharedWith(other.records_) && order_ == other.order_ &&
               size() == other.size();
    }

private:
    QList<T> records_;
    std::shared_ptr<const Order> order_;
};
