#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace kv::firebase {

// One document as read: its id and path, whether it exists, and its fields decoded by
// the value codec. Times are UTC and invalid for a missing document.
struct DocumentSnapshot {
    QString id;
    QString path;
    bool exists = false;
    QVariantMap data;
    QDateTime createTime;
    QDateTime updateTime;

    bool operator==(const DocumentSnapshot&) const = default;
};

}  // namespace kv::firebase
