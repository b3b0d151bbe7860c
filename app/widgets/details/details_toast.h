#pragma once

// The details screens' short messages: a toast at the bottom of the window in the theme's
// surface colours. The desktop has no toast channel, so there the same text shows as a
// floating snack bar instead; the caller never waits for either and is never told of a
// failure.

#include <QString>

class QWidget;

namespace DetailsToast {

void show(QWidget* context, const QString& message);

// "Added <title> to Watchlist" or "Removed <title> from Watchlist", the title title-cased.
[[nodiscard]] QString watchlistMessage(bool added, const QString& title);

}  // namespace DetailsToast
