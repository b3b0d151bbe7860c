#pragma once

#include <QMetaType>
#include <QString>
#include <optional>

#include "app/models/identity/identity_enums.h"

namespace kv {
class ImageStore;
}

// The argument of "/payment-screen": what is bought and how its image is loaded.
struct PurchaseItemSummary {
    QString itemId{};  // a title's id or a plan's id
    MediaItemType itemType = MediaItemType::unknownMedia;
    QString itemName{};
    QString imageUrl{};
    qint64 price = 0;                  // whole KES
    std::optional<qint64> discount{};  // whole KES; set for subscription plans only
    // The image store of the originating cards; not owned (stores live for the process).
    kv::ImageStore* imageCache = nullptr;
    bool isSubscription = false;

    // What the user pays: the price less the discount.
    [[nodiscard]] qint64 amount() const { return price - discount.value_or(0); }
};

Q_DECLARE_METATYPE(PurchaseItemSummary)
