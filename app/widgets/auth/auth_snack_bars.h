#pragma once

#include <QString>

#include "toolkit/ui/messenger/snack_bar.h"

class QWidget;
namespace kv {
class Messenger;
}

// The snack bars of the sign-in screens, all floating with rounded corners.
namespace AuthSnackBars {

inline constexpr QRgb kRed = 0xFFF44336;
inline constexpr QRgb kGreen = 0xFF4CAF50;
inline constexpr QRgb kDarkGreen = 0xFF2E7D32;

// Red, 4 s, no action.
[[nodiscard]] kv::SnackBar error(const QString& message);
// Green, 4 s.
[[nodiscard]] kv::SnackBar success(const QString& message);
// The messenger's own colours, floating, 4 s: something the user should know.
[[nodiscard]] kv::SnackBar notice(const QString& message);
// Dark green with a check-circle icon, 4 s.
[[nodiscard]] kv::SnackBar resetLinkSent();
// A bar that stays until "Dismiss" (the messenger hides a bar whose action is pressed) or
// until it is cleared: red for the login screen, the theme's error colours for sign-up.
[[nodiscard]] kv::SnackBar dismissible(const QString& message, bool themeErrorColours);

// The messenger that shows `context`'s snack bars; null (and logged) when there is none.
[[nodiscard]] kv::Messenger* messengerFor(const QWidget* context);
// Shows `bar` through messengerFor(context), as a bar of `context`'s page: it goes with it.
void show(const QWidget* context, const kv::SnackBar& bar);

}  // namespace AuthSnackBars
