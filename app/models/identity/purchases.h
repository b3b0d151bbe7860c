#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "app/models/identity/identity_enums.h"
#include "app/models/map_view/map_view.h"

// One item the user paid for (document users/{uid}/purchases/{itemId}, box
// "userPurchasesBox" under the item id).
struct Purchases {
    QString itemId{};  // the document id, never a document field
    MediaItemType itemType = MediaItemType::unknownMedia;
    double amount = 0.0;                     // KES
    std::optional<QString> currency{};       // a map read gives "KES" when absent
    std::optional<QString> paymentMethod{};  // a map read gives "M-PESA" when absent
    PurchaseStatus purchaseStatus = PurchaseStatus::pending;
    QDateTime purchaseDate{};
    std::optional<QString> receiptData{};
    bool isDirty = false;  // kept in the box too, see Users

    // Throws RecordError naming the item.
    [[nodiscard]] static Purchases fromFirestore(const MapView& map, const QString& id);
    // Carries "purchaseStatus", so a paid item reads back as paid.
    [[nodiscard]] QVariantMap toMap() const;
    [[nodiscard]] Purchases copyWith(bool isDirty) const;
};
