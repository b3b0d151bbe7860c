/*
 * Checks the text of the sign-in, sign-up and reset forms. Each validate function returns the
 * message of the first rule broken, or nullopt when the input is acceptable, so the order of the
 * tests decides what the user reads.
 */
#include "app/utils/auth/auth_validators.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Written out instead of \w, which Qt matches against Unicode letters; anchored, because a
// bare "$" also matches before a trailing newline.
const QRegularExpression& emailPattern() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"([A-Za-z0-9_.-]+@([A-Za-z0-9_-]+\.)+[A-Za-z0-9_-]{2,4})")));
    return pattern;
}

// Both ends are included. Comparing code units keeps the test to plain ASCII ranges: "É" does not
// count as an upper-case letter.
bool containsIn(const QString& text, char16_t from, char16_t to) {
    return std::any_of(text.cbegin(), text.cend(),
                       [&](QChar c) { return c.unicode() >= from && c.unicode() <= to; });
}

}  // namespace

namespace AuthValidators {

bool isValidEmail(const QString& text) {
    return emailPattern().match(text).hasMatch();
}

std::optional<QString> validateEmail(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Email is required");
    if (!isValidEmail(text)) return QStringLiteral("Please enter a valid email");
    return std::nullopt;
}

// The same tests as validateEmail; only the wording for an empty field differs.
std::optional<QString> validateResetEmail(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Please enter email");
    if (!isValidEmail(text)) return QStringLiteral("Please enter a valid email");
    return std::nullopt;
}

std::optional<QString> validateLoginPassword(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Password is required");
    if (text.size() < 8) return QStringLiteral("Password must be at least 8 characters");
    return std::nullopt;
}

std::optional<QString> validateSignupPassword(const QString& text) {
    // Length comes first, then upper case, lower case and digit. "abcdefgh" is told about the
    // missing upper-case letter, "Abcdefgh" about the missing number, and "Abcdefg1" passes.
    if (auto message = validateLoginPassword(text)) return message;
    if (!containsIn(text, u'A', u'Z'))
        return QStringLiteral("Password must contain at least one uppercase letter");
    if (!containsIn(text, u'a', u'z'))
        return QStringLiteral("Password must contain at least one lowercase letter");
    if (!containsIn(text, u'0', u'9'))
        return QStringLiteral("Password must contain at least one number");
    return std::nullopt;
}

std::optional<QString> validateFullName(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Full name is required");
    if (text.size() < 3) return QStringLiteral("Name must be at least 3 characters");
    return std::nullopt;
}

}  // namespace AuthValidators
