/*
 * Turns a Query's collected path, filters, orders and limit into the JSON that Firestore's
 * runQuery takes. The collection path is split between two places: its last segment goes into the
 * query body, and the segments before it name the parent document for the request URL. Field names
 * pass through the checks and quoting of the path helpers, so a malformed one throws while the
 * JSON is being built, before a request exists.
 */
#include "platform/firebase/firestore/query.h"

#include <QJsonArray>

#include "platform/firebase/firestore/paths.h"
#include "platform/firebase/firestore/value_codec.h"

namespace kv::firebase {

namespace {

QString opName(FilterOp op) {
    switch (op) {
        case FilterOp::LessThan:
            return QStringLiteral("LESS_THAN");
        case FilterOp::LessThanOrEqual:
            return QStringLiteral("LESS_THAN_OR_EQUAL");
        case FilterOp::GreaterThan:
            return QStringLiteral("GREATER_THAN");
        case FilterOp::GreaterThanOrEqual:
            return QStringLiteral("GREATER_THAN_OR_EQUAL");
        case FilterOp::Equal:
            return QStringLiteral("EQUAL");
        case FilterOp::NotEqual:
            return QStringLiteral("NOT_EQUAL");
        case FilterOp::ArrayContains:
            return QStringLiteral("ARRAY_CONTAINS");
        case FilterOp::ArrayContainsAny:
            return QStringLiteral("ARRAY_CONTAINS_ANY");
        case FilterOp::In:
            return QStringLiteral("IN");
        case FilterOp::NotIn:
            return QStringLiteral("NOT_IN");
    }
    // Reached only by a value outside the enum; the switch has no default, which lets compilers
    // warn when a new operator lacks its name here.
    return {};
}

QJsonObject fieldReference(const QString& dotted) {
    // Splits first, then quotes each segment by itself, so the dots between segments stay outside
    // the backquotes: "a.b-c" becomes a.`b-c`.
    return QJsonObject{{QStringLiteral("fieldPath"), encodeFieldPath(dottedFieldPath(dotted))}};
}

}  // namespace

QStringList Query::parentSegments() const {
    // The odd segment count guarantees at least one segment to remove. "users/u1/purchases" leaves
    // "users", "u1"; "users" leaves an empty list, which stands for the documents root.
    QStringList segments = collectionSegments(collectionPath_);
    segments.removeLast();
    return segments;
}

QJsonObject Query::structuredQuery() const {
    const QStringList segments = collectionSegments(collectionPath_);
    QJsonObject query{{QStringLiteral("from"),
                       QJsonArray{QJsonObject{{QStringLiteral("collectionId"), segments.last()}}}}};

    QJsonArray filters;
    for (const Filter& filter : filters_) {
        filters.append(
            QJsonObject{{QStringLiteral("fieldFilter"),
                         QJsonObject{{QStringLiteral("field"), fieldReference(filter.field)},
                                     {QStringLiteral("op"), opName(filter.op)},
                                     {QStringLiteral("value"), encodeValue(filter.value)}}}});
    }
    // A lone filter is sent bare, two or more are wrapped in an AND, and with none the "where" key
    // is left out.
    if (filters.size() == 1) {
        query.insert(QStringLiteral("where"), filters.first());
    } else if (filters.size() > 1) {
        query.insert(QStringLiteral("where"),
                     QJsonObject{{QStringLiteral("compositeFilter"),
                                  QJsonObject{{QStringLiteral("op"), QStringLiteral("AND")},
                                              {QStringLiteral("filters"), filters}}}});
    }

    if (!orders_.isEmpty()) {
        QJsonArray orders;
        for (const Order& order : orders_) {
            // The list order is kept: the first orderBy() call sorts first, later ones break ties.
            orders.append(QJsonObject{
                {QStringLiteral("field"), fieldReference(order.field)},
                {QStringLiteral("direction"),
                 order.descending ? QStringLiteral("DESCENDING") : QStringLiteral("ASCENDING")}});
        }
        query.insert(QStringLiteral("orderBy"), orders);
    }
    // Tests whether a limit was set, not its value, so a limit of 0 is sent as well.
    if (limit_) query.insert(QStringLiteral("limit"), *limit_);
    return query;
}

}  // namespace kv::firebase
