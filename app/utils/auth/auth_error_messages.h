#pragma once

#include <QString>

// What the sign-in and sign-up screens show for an error code of Firebase Authentication.
namespace AuthErrorMessages {

// The login screen's table; "Login failed. Please try again." for any other code.
[[nodiscard]] QString _getFriendlyErrorMessage(const QString& code);
// The sign-up screen's table; "Signup failed. Please try again." for any other code.
[[nodiscard]] QString signupErrorMessage(const QString& code);

}  // namespace AuthErrorMessages
