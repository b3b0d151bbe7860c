#pragma once

// Who may play a catalogue title. The details screens, their quick-action sheets and their
// "Price" rows all ask here, so the rule cannot drift between them.

#include <QDateTime>
#include <QString>
#include <optional>

#include "app/models/identity/users.h"
#include "app/models/posters/poster_enums.h"

class UserPurchasesProvider;

namespace AccessRule {

// Premium counts only while the flag is set and the expiry is absent or still ahead of
// `now`: an expired subscription neither opens titles nor hides their prices.
[[nodiscard]] bool isPremium(const std::optional<Users>& user,
                             const QDateTime& now = QDateTime::currentDateTime());

// The facts of one title the rule reads.
struct Title {
    QString id;
    qint64 price = 0;
    PosterStatus status = PosterStatus::Public;
};

// Whether the status is premium (its value name, compared without case).
[[nodiscard]] bool isPremiumStatus(PosterStatus status);

// In order: a complete purchase of the title, a price of exactly 0 (a negative price is not
// free), a premium user. A title of status premium is paid content like any other: it opens
// to subscribers and buyers only, as the backend signs it.
[[nodiscard]] bool canPlay(const UserPurchasesProvider& purchases, const Title& title,
                           bool premiumUser);

// The quick-action sheet's test: a purchase, a price of 0, or a title of status premium for
// a premium user; a paid title of another status shows "Buy" even to a premium user.
[[nodiscard]] bool quickSheetCanPlay(const UserPurchasesProvider& purchases, const Title& title,
                                     bool premiumUser);

}  // namespace AccessRule
