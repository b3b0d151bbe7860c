#pragma once

#include <QString>
#include <optional>

// The field rules of the sign-in, sign-up and password-reset forms. Each validator takes
// the text as typed (untrimmed) and answers the message to show, or nullopt when valid;
// lengths count UTF-16 code units.
namespace AuthValidators {

// The whole text is one or more of A-Z a-z 0-9 _ . -, then "@", then one or more labels of
// A-Z a-z 0-9 _ - each followed by ".", then two to four of A-Z a-z 0-9 _ -.
[[nodiscard]] bool isValidEmail(const QString& text);

// "Email is required" / "Please enter a valid email".
[[nodiscard]] std::optional<QString> validateEmail(const QString& text);
// The reset dialog's wording: "Please enter email" / "Please enter a valid email".
[[nodiscard]] std::optional<QString> validateResetEmail(const QString& text);
// Sign-in: required, at least 8 characters, nothing more.
[[nodiscard]] std::optional<QString> validateLoginPassword(const QString& text);
// Sign-up: required, at least 8 characters, then an ASCII capital, small letter and digit.
[[nodiscard]] std::optional<QString> validateSignupPassword(const QString& text);
// Sign-up: required, at least 3 characters.
[[nodiscard]] std::optional<QString> validateFullName(const QString& text);

}  // namespace AuthValidators
