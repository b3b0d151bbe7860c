#pragma once

// Helpers the per-user holders share: whose records a box holds, and the age of a stamp.

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include "app/services/box_service.h"

namespace userdata {

// Whole hours from `stamp` to now, truncated (a stamp in the future gives 0 or less).
[[nodiscard]] qint64 wholeHoursSince(const QDateTime& stamp);

// Whether "_metaBox" records `uid` as the owner under `ownerKey`. No record counts as
// another owner: records of unknown origin are not shown to anyone.
QCoro::Task<bool> isOwnedBy(BoxService& boxes, QString ownerKey, QString uid);
QCoro::Task<> recordOwner(BoxService& boxes, QString ownerKey, QString uid);

// A text field of a document map, or an empty text.
[[nodiscard]] QString textField(const QVariantMap& document, const QString& key);

}  // namespace userdata
