#pragma once

// The Safaricom numbers the M-Pesa panel accepts and the forms it shows and reports them in.
// Every rule ignores spaces.

#include <QString>

namespace PhoneNumberRules {

// The nine digits after +254, each at most this many.
inline constexpr int kDigits = 9;

// Exactly nine characters starting with a Safaricom prefix (70, 71, 72, 740-743, 745, 746,
// 748, 757-759, 768, 769, 79, 110-115).
[[nodiscard]] bool isValid(const QString& text);
// The "+254..." form: a leading 0 of "07..."/"01..." is dropped, nine digits starting with 7
// or 1 get the prefix; anything else is returned as it is (spaces removed).
[[nodiscard]] QString normalized(const QString& text);
// What the field shows for a stored number: "+254", "254" or a leading 0 is dropped.
[[nodiscard]] QString displayForm(const QString& text);

}  // namespace PhoneNumberRules
