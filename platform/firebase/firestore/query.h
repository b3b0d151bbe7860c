#pragma once

// A query over one collection: field filters (all must hold), order and limit.
//
//   Query("users/u1/purchases").where("updatedAt", FilterOp::GreaterThan, since).limit(50)

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace kv::firebase {

enum class FilterOp {
    LessThan,
    LessThanOrEqual,
    GreaterThan,
    GreaterThanOrEqual,
    Equal,
    NotEqual,
    ArrayContains,
    ArrayContainsAny,
    In,
    NotIn,
};

class Query {
public:
    struct Filter {
        QString field;  // dotted field path
        FilterOp op;
        QVariant value;
    };
    struct Order {
        QString field;
        bool descending = false;
    };

    explicit Query(QString collectionPath) : collectionPath_(std::move(collectionPath)) {}

    Query& where(QString field, FilterOp op, QVariant value) {
        filters_.append(Filter{std::move(field), op, std::move(value)});
        return *this;
    }
    Query& orderBy(QString field, bool descending = false) {
        orders_.append(Order{std::move(field), descending});
        return *this;
    }
    Query& limit(int count) {
        limit_ = count;
        return *this;
    }

    const QString& collectionPath() const { return collectionPath_; }
    const QList<Filter>& filters() const { return filters_; }
    const QList<Order>& orders() const { return orders_; }
    std::optional<int> limitCount() const { return limit_; }

    // The "structuredQuery" of a runQuery call. Throws FirestoreException
    // "invalid-argument" for a bad path or value.
    QJsonObject structuredQuery() const;
    // The segments of the document the collection hangs under (empty at the root).
    QStringList parentSegments() const;

private:
    QString collectionPath_;
    QList<Filter> filters_;
    QList<Order> orders_;
    std::optional<int> limit_;
};

}  // namespace kv::firebase
