#pragma once

// Helpers the per-user holders share: whose records a box holds, the age of a stamp, and
// what a start does with records a former run never saved.

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/providers/user/user_save_scheduler.h"
#include "app/services/box_service.h"
#include "app/services/sync_targets.h"

namespace userdata {

// Whole hours from `stamp` to now, truncated (a stamp in the future gives 0 or less).
[[nodiscard]] qint64 wholeHoursSince(const QDateTime& stamp);

// Whether "_metaBox" records `uid` as the owner under `ownerKey`. No record counts as
// another owner: records of unknown origin are not shown to anyone.
QCoro::Task<bool> isOwnedBy(BoxService& boxes, QString ownerKey, QString uid);
QCoro::Task<> recordOwner(BoxService& boxes, QString ownerKey, QString uid);

// Saves `ids` (records a former run stored but never saved) through `saves`, the holder's
// own scheduler, waits for them, then runs the holder's silent delta fetch when
// `fetchDelta`: fetched first, the server's state would replace them unsent.
QCoro::Task<> sendUnsavedThenFetch(QPointer<DeltaSyncTarget> holder, UserSaveScheduler& saves,
                                   QStringList ids, bool fetchDelta);

// A text field of a document map, or an empty text.
[[nodiscard]] QString textField(const QVariantMap& document, const QString& key);

}  // namespace userdata
