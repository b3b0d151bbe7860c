#pragma once

// Helpers of the record writers: a map form writes a missing optional value as a null
// (an invalid QVariant) under its key, enumerations as value names and lists as
// QVariantLists.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

#include "app/models/enum_parser.h"

namespace mapwrite {

template <typename T>
QVariant optional(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

inline QVariantList list(const QStringList& texts) {
    QVariantList result;
    result.reserve(texts.size());
    for (const QString& text : texts) result.append(text);
    return result;
}

template <typename E>
QVariant name(E value) {
    return QString(enumName(value));
}

}  // namespace mapwrite
