/*
 * Decides whether a title opens from a recorded purchase, its price and the viewer's premium
 * state. The functions keep no state, and the two play tests differ only in whether premium alone
 * is enough.
 */
#include "app/providers/user/access_rule.h"

#include "app/models/enum_parser.h"
#include "app/providers/user/user_purchases_provider.h"

namespace AccessRule {

bool isPremium(const std::optional<Users>& user, const QDateTime& now) {
    if (!user || !user->isPremium) return false;
    // Strictly later: an expiry equal to `now` already counts as over.
    return !user->premiumExpiry || *user->premiumExpiry > now;
}

bool isPremiumStatus(PosterStatus status) {
    return enumName(status).compare(QLatin1StringView("premium"), Qt::CaseInsensitive) == 0;
}

bool quickSheetCanPlay(const UserPurchasesProvider& purchases, const Title& title,
                       bool premiumUser) {
    return purchases.hasPurchased(title.id) || title.price == 0 ||
           (premiumUser && isPremiumStatus(title.status));
}

bool canPlay(const UserPurchasesProvider& purchases, const Title& title, bool premiumUser) {
    return purchases.hasPurchased(title.id) || title.price == 0 || premiumUser;
}

}  // namespace AccessRule
