/*
 * Decides whether a viewer may play a title from its price, status and purchases; canPlay adds the
 * premium user to the sheet's test.
 */
#include "app/utils/access_rule.h"

#include "app/models/enum_parser.h"
#include "app/providers/user/user_purchases_provider.h"

namespace AccessRule {

bool isPremium(const std::optional<Users>& user, const QDateTime& now) {
    if (!user || !user->isPremium) return false;
    // An expiry equal to `now` has already lapsed.
    return !user->premiumExpiry || *user->premiumExpiry > now;
}

bool quickSheetCanPlay(const UserPurchasesProvider& purchases, const Title& title) {
    return purchases.hasPurchased(title.id) || title.price == 0 ||
           enumName(title.status).compare(QLatin1StringView("premium"), Qt::CaseInsensitive) == 0;
}

bool canPlay(const UserPurchasesProvider& purchases, const Title& title, bool premiumUser) {
    if (purchases.hasPurchased(title.id) || title.price == 0) return true;
    if (premiumUser) return true;
    // Only the status clause can still succeed here.
    return quickSheetCanPlay(purchases, title);
}

}  // namespace AccessRule
