/*
 * Converts a purchase between its document map and the struct, filling in defaults on the way in.
 * The amount and the purchase date must be present with the right type, or the read throws; the
 * other fields have a fallback or stay unset.
 */
#include "app/models/identity/purchases.h"

#include "app/models/map_view/map_rules.h"
#include "app/models/map_view/map_write.h"

Purchases Purchases::fromFirestore(const MapView& map, const QString& id) {
    return mapread::withContext("Purchases", id, [&] {
        Purchases purchase;
        purchase.itemId = id;
        purchase.itemType = EnumParser::parse(map.value("itemType"), enumValues<MediaItemType>(),
                                              MediaItemType::unknownMedia);
        purchase.amount = mapread::requiredNumber(map, "amount");
        // After a map read the currency and payment method are set, so a later toMap writes the
        // defaults out as if the document had held them.
        purchase.currency = mapread::optionalText(map, "currency").value_or(QStringLiteral("KES"));
        purchase.paymentMethod =
            mapread::optionalText(map, "paymentMethod").value_or(QStringLiteral("M-PESA"));
        // The name must match exactly: "Complete" with a capital reads as pending.
        purchase.purchaseStatus = EnumParser::parse(
            map.value("purchaseStatus"), enumValues<PurchaseStatus>(), PurchaseStatus::pending);
        purchase.purchaseDate = mapread::requiredTimestamp(map, "purchaseDate");
        purchase.receiptData = mapread::optionalText(map, "receiptData");
        purchase.isDirty = mapread::flag(map, "isDirty");
        return purchase;
    });
}

QVariantMap Purchases::toMap() const {
    return {
        {QStringLiteral("itemType"), mapwrite::name(itemType)},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("currency"), mapwrite::optional(currency)},
        {QStringLiteral("paymentMethod"), mapwrite::optional(paymentMethod)},
        {QStringLiteral("purchaseStatus"), mapwrite::name(purchaseStatus)},
        {QStringLiteral("purchaseDate"), purchaseDate},
        {QStringLiteral("receiptData"), mapwrite::optional(receiptData)},
        {QStringLiteral("isDirty"), isDirty},
    };
}

// The flag can be set or cleared; the parameter hides the member of the same name inside this
// method.
Purchases Purchases::copyWith(bool isDirty) const {
    Purchases copy = *this;
    copy.isDirty = isDirty;
    return copy;
}
