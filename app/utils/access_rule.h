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

// In order: a complete purchase of the title, a price of exactly 0 (a negative price is not
// free), a premium user, a title of status premium (open to every viewer by design).
[[nodiscard]] bool canPlay(const UserPurchasesProvider& purchases, const Title& title,
                           bool premiumUser);

// The quick-action sheet's test: the same clauses without the premium user.
[[nodiscard]] bool quickSheetCanPlay(const UserPurchasesProvider& purchases, const Title& title);

}  // namespace AccessRule
