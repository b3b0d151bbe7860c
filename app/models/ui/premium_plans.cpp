/*
 * Recognises premium plans by item id, with nameOf as the single lookup.
 */
#include "app/models/ui/premium_plans.h"

namespace PremiumPlans {

bool isPremiumPlan(const QString& itemId) {
    // Relies on nameOf, so a plan added there is recognised here too.
    return nameOf(itemId).has_value();
}

std::optional<QString> nameOf(const QString& itemId) {
    if (itemId == QLatin1String(kMonthlyId)) return QStringLiteral("Premium Monthly");
    if (itemId == QLatin1String(kFlashSaleId)) return QStringLiteral("Premium (Flash Sale)");
    return std::nullopt;
}

}  // namespace PremiumPlans
