/*
 * Supplies the purchase-specific steps that the shared record holder calls while it loads, fetches
 * and saves. Fetched documents pass through recordOf into memory and box, and documentOf builds
 * the map that goes back to Firestore. A local change enters through addOrUpdatePurchase, which
 * updates memory, then the box, then queues the delayed save. The two status queries read memory
 * alone, so they reflect what has been loaded so far.
 */
#include "app/providers/user/user_purchases_provider.h"

#include <QPointer>
#include <stdexcept>

#include "app/models/map_view/record_error.h"
#include "platform/log/log.h"

QString UserPurchasesProvider::stampName(const QString& uid) {
    return QStringLiteral("user_purchases_last_sync_") + uid;
}

UserPurchasesProvider::UserPurchasesProvider(kv::BoxStore& store, FirestoreService firestore,
                                             QObject* parent)
    : UserRecordHolder(store, std::move(firestore),
                       {.name = QStringLiteral("UserPurchasesProvider"),
                        .box = QString::fromLatin1(BoxService::kPurchasesBox),
                        .collection = QStringLiteral("purchases"),
                        .notifyEveryFullFetchEnd = true,
                        .stampEmptyDelta = true,
                        .ownerKey = QStringLiteral("user_purchases_owner"),
                        .stampName = &UserPurchasesProvider::stampName},
                       parent) {}

std::optional<Purchases> UserPurchasesProvider::recordOf(const QVariantMap& document,
                                                         Fetch fetch) const {
    // Full and delta reads are parsed alike.
    Q_UNUSED(fetch);
    // Documents this client saves carry "itemId"; older ones only their document id.
    QString itemId = userdata::textField(document, QStringLiteral("itemId"));
    if (itemId.isEmpty()) itemId = userdata::textField(document, QStringLiteral("id"));
    if (itemId.isEmpty()) return std::nullopt;
    try {
        // Clearing the dirty flag matters because init queues every dirty record in the box for
        // saving.
        return Purchases::fromFirestore(MapView::fromVariantMap(document), itemId).copyWith(false);
    } catch (const RecordError& error) {
        kv::log(QStringLiteral("UserPurchasesProvider: skipped purchase %1: %2")
                    .arg(itemId, error.message()));
        // Only this document is dropped; another exception type would end the whole fetch before
        // its stamp moves.
        return std::nullopt;
    }
}

QVariantMap UserPurchasesProvider::documentOf(const Purchases& purchase) const {
    QVariantMap document = purchase.toMap();
    document.insert(QStringLiteral("itemId"), purchase.itemId);
    return document;
}

// After a write, saveOnce marks the record clean only if this still matches the one held. A field
// left out here would let a change made during the write pass as saved.
bool UserPurchasesProvider::sameRecord(const Purchases& a, const Purchases& b) const {
    return a.itemId == b.itemId && a.itemType == b.itemType && a.amount == b.amount &&
           a.currency == b.currency && a.paymentMethod == b.paymentMethod &&
           a.purchaseStatus == b.purchaseStatus && a.purchaseDate == b.purchaseDate &&
           a.receiptData == b.receiptData && a.isDirty == b.isDirty;
}

QCoro::Task<> UserPurchasesProvider::addOrUpdatePurchase(Purchases purchase) {
    if (purchase.itemId.isEmpty()) throw std::invalid_argument("A purchase needs an item id");
    QPointer<UserPurchasesProvider> self(this);
    const QString itemId = purchase.itemId;
    const Purchases dirty = purchase.copyWith(true);
    const std::optional<Purchases> previous = records_.value(itemId);
    // A clear during the box write moves the epoch on, and the rollback below must not bring a
    // record back into the emptied memory.
    const quint64 epoch = epoch_;
    records_.insert(itemId, dirty);
    try {
        auto putTask = boxes_.put<Purchases>(setup_.box, itemId, dirty);
        co_await std::move(putTask);
    } catch (...) {
        // What the box refused is not held either.
        if (self && epoch == epoch_) {
            if (previous)
                records_.insert(itemId, *previous);
            else
                records_.remove(itemId);
        }
        throw;
    }
    if (!self) co_return;
    emit changed();
    // Each call restarts the pause: with the default 2 s, changes at 0 s and 1.5 s give one write
    // at 3.5 s.
    saves_.schedule(itemId);
}

bool UserPurchasesProvider::hasPurchased(const QString& itemId) const {
    const std::optional<Purchases> purchase = records_.value(itemId);
    // An item with no record gives false.
    return purchase &&
           QString(enumName(purchase->purchaseStatus)).toLower() == QLatin1String("complete");
}

QList<Purchases> UserPurchasesProvider::completedPurchases() const {
    QList<Purchases> out;
    for (const Purchases& purchase : records_.values()) {
        if (purchase.purchaseStatus == PurchaseStatus::complete) out.append(purchase);
    }
    return out;
}
