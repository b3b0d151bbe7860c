/*
 * Steps that holders of per-user records share: checking and writing the owner entry in the meta
 * box, reading text out of document maps, and sending leftover records before a delta fetch.
 * isOwnedBy() reads the entry that recordOwner() writes, so both need the same ownerKey.
 */
#include "app/providers/user/user_box_owner.h"

#include "platform/log/log.h"

namespace userdata {

qint64 wholeHoursSince(const QDateTime& stamp) {
    // The integer division drops the remainder: 7,199,999 ms gives 1, and -1,800,000 ms gives 0.
    return stamp.msecsTo(QDateTime::currentDateTime()) / (qint64(3600) * 1000);
}

QCoro::Task<bool> isOwnedBy(BoxService& boxes, QString ownerKey, QString uid) {
    auto readTask = boxes.get<QString>(QString::fromLatin1(BoxService::kMetaBox), ownerKey);
    const std::optional<QString> owner = co_await std::move(readTask);
    co_return owner&&* owner == uid;
}

QCoro::Task<> recordOwner(BoxService& boxes, QString ownerKey, QString uid) {
    auto putTask = boxes.put<QString>(QString::fromLatin1(BoxService::kMetaBox), ownerKey, uid);
    co_await std::move(putTask);
}

QString textField(const QVariantMap& document, const QString& key) {
    const QVariant value = document.value(key);
    // toString() would also turn a number or a bool into text, so other types are refused first.
    if (value.metaType() != QMetaType::fromType<QString>()) return QString();
    return value.toString();
}

QCoro::Task<> sendUnsavedThenFetch(QPointer<DeltaSyncTarget> holder, UserSaveScheduler& saves,
                                   QStringList ids, bool fetchDelta) {
    if (!ids.isEmpty()) {
        kv::log(QStringLiteral("%1: sending %2 unsaved records")
                    .arg(QString::fromLatin1(holder->metaObject()->className()))
                    .arg(ids.size()));
        for (const QString& id : ids) saves.saveNow(id);
        auto flushTask = saves.flush();
        co_await std::move(flushTask);
        // The holder may be deleted during the flush, and its scheduler with it, so neither is
        // used after that.
        if (!holder) co_return;
    }
    if (fetchDelta) {
        auto deltaTask = holder->deltaSync(false, true);
        co_await std::move(deltaTask);
    }
}

}  // namespace userdata
