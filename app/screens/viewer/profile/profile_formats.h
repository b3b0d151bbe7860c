#pragma once

// The texts the profile page writes for dates and amounts, and the colours it names.

#include <QColor>
#include <QDateTime>
#include <QString>

namespace profile {

// The accent of the page's destructive actions (logout, account deletion, the DJ badge).
inline const QColor kAccent{0xFFE94560};
// Completed, premium expiry, "Theme updated".
inline const QColor kGreen{0xFF4CAF50};

// "Jan 5, 2026": English month abbreviation, day, year, whatever the system locale.
[[nodiscard]] QString dateText(const QDateTime& when);
// The shortest form of `amount` that still has a fractional part: 75 gives "75.0", 75.5
// gives "75.5". No currency.
[[nodiscard]] QString amountText(double amount);

}  // namespace profile
