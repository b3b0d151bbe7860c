#pragma once

#include <QDateTime>
#include <QList>

#include "platform/firebase/firestore/document_snapshot.h"

namespace kv::firebase {

// The documents of one read and the server's time of it: no change committed after
// `readTime` is in them, so asking next for what changed after `readTime` misses nothing,
// whatever the device's clock says. UTC, cut down to the millisecond (never later than the
// server's own time); invalid when the answer carried no time.
struct QueryResult {
    QList<DocumentSnapshot> documents;
    QDateTime readTime;
};

}  // namespace kv::firebase
