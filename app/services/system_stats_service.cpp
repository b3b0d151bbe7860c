/*
 * Reads and increments the subscriber count behind a flash sale, kept in one Firestore document at
 * kPath. Both coroutines take a missing document as zero subscribers: the read reports an active
 * sale, and the increment creates the document with a count of 1. Neither passes an exception on
 * to its caller.
 */
#include "app/services/system_stats_service.h"

#include "platform/firebase/field_value.h"
#include "platform/firebase/firestore/firestore.h"
#include "toolkit/engine/plugin_registry.h"

using kv::firebase::DocumentSnapshot;
using kv::firebase::FieldValue;
using kv::firebase::Transaction;

namespace {

QVariantMap stats(qint64 subscribers, bool active) {
    return {{QStringLiteral("total_subscribers"), subscribers},
            {QStringLiteral("flash_sale_limit"), SystemStatsService::kFlashSaleLimit},
            {QStringLiteral("flash_sale_active"), active}};
}

}  // namespace

SystemStatsService::SystemStatsService(std::shared_ptr<kv::firebase::Firestore> db)
    : db_(std::move(db)) {}

// Both callers invoke this inside their try blocks, so a registry lookup that throws ends in their
// catch.
kv::firebase::Firestore& SystemStatsService::db() const {
    if (db_) return *db_;
    return kv::PluginRegistry::instance().get<kv::firebase::Firestore>();
}

QCoro::Task<QVariantMap> SystemStatsService::getFlashSaleStatus() {
    try {
        const DocumentSnapshot snapshot = co_await db().getDocument(QString::fromLatin1(kPath));
        if (!snapshot.exists) co_return stats(0, true);
        // Returned as stored: a key the document lacks is not filled in from stats().
        co_return snapshot.data;
    } catch (...) {
        // An unreadable count shows the sale as over rather than open without a limit.
        co_return stats(kFlashSaleLimit, false);
    }
}

QCoro::Task<void> SystemStatsService::incrementSubscriberCount() {
    try {
        // Built outside the co_await: GCC destroys a co_await expression's temporaries twice.
        kv::firebase::Firestore::TransactionHandler increment =
            [](Transaction& transaction) -> QCoro::Task<void> {
            const QString path = QString::fromLatin1(kPath);
            // Reading through the transaction ties the write to this value: two overlapping
            // increments that both read 41 cannot both commit 42. Firestore may rerun the handler
            // on contention, so it must have no other side effects.
            const DocumentSnapshot snapshot = co_await transaction.get(path);
            if (!snapshot.exists) {
                QVariantMap created = stats(1, true);
                created.insert(QStringLiteral("updatedAt"), FieldValue::serverTimestamp());
                transaction.set(path, std::move(created));
                co_return;
            }
            // An absent or non-numeric count converts to 0, so 1 is stored next.
            const qint64 current =
                snapshot.data.value(QStringLiteral("total_subscribers")).toLongLong();
            // Names just two fields, so the stored limit and active flag stay untouched.
            transaction.update(path,
                               {{QStringLiteral("total_subscribers"), current + 1},
                                {QStringLiteral("updatedAt"), FieldValue::serverTimestamp()}});
        };
        auto running = db().runTransaction(std::move(increment));
        co_await std::move(running);
    } catch (...) {
        // The payment screen goes on either way; the counter is the server's concern.
    }
}
