#pragma once

// The signed-in user's purchases by item id: in memory, in "userPurchasesBox" and in
// users/{uid}/purchases/{itemId}; box, fetches and saves as UserRecordHolder keeps them. A
// local change is merged into Firestore 2 s after its last change.

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "app/models/identity/purchases.h"
#include "app/providers/user/user_record_holder.h"

class UserPurchasesProvider : public UserRecordHolder<Purchases> {
    Q_OBJECT

public:
    explicit UserPurchasesProvider(kv::BoxStore& store = kv::BoxStore::instance(),
                                   FirestoreService firestore = FirestoreService(),
                                   QObject* parent = nullptr);

    // All records, in insertion order.
    [[nodiscard]] QList<Purchases> purchases() const { return records_.values(); }
    [[nodiscard]] std::optional<Purchases> purchaseFor(const QString& itemId) const {
        return records_.value(itemId);
    }

    // Stores a dirty copy (box errors pass on, and the record held before stays), notifies
    // and schedules the save.
    QCoro::Task<> addOrUpdatePurchase(Purchases purchase);

    // A record exists and its status is `complete`.
    [[nodiscard]] bool hasPurchased(const QString& itemId) const;
    [[nodiscard]] QList<Purchases> completedPurchases() const;

    // "user_purchases_last_sync_<uid>".
    [[nodiscard]] static QString stampName(const QString& uid);

private:
    [[nodiscard]] QString idOf(const Purchases& purchase) const override { return purchase.itemId; }
    [[nodiscard]] std::optional<Purchases> recordOf(const QVariantMap& document,
                                                    Fetch fetch) const override;
    [[nodiscard]] QVariantMap documentOf(const Purchases& purchase) const override;
    [[nodiscard]] bool sameRecord(const Purchases& a, const Purchases& b) const override;
};
