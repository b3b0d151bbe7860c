#pragma once

// The two premium plans the home screen's promotion sells: their item ids and names. A plan
// is bought through the payment screen like a title, under its item id.

#include <QString>
#include <optional>

namespace PremiumPlans {

inline constexpr char kMonthlyId[] = "premium_sub_monthly";
inline constexpr char kFlashSaleId[] = "premium_flash_sale";

// "premium_sub_monthly" and "premium_flash_sale".
[[nodiscard]] bool isPremiumPlan(const QString& itemId);
// "Premium Monthly", "Premium (Flash Sale)"; none for any other id.
[[nodiscard]] std::optional<QString> nameOf(const QString& itemId);

}  // namespace PremiumPlans
