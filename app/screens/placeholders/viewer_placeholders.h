/*
 * Each class passes its own name to the base page, which displays it and keeps it as the object
 * name, so the screens can be told apart though they share one look.
 */
#pragma once

// Stand-ins for the viewer's screens until they are built.

#include "app/screens/placeholders/placeholder_screen.h"

namespace placeholder {

class VideoPlayerScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    VideoPlayerScreen() : PlaceholderScreen(QStringLiteral("VideoPlayerScreen")) {}
};

class ProfileScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    ProfileScreen() : PlaceholderScreen(QStringLiteral("ProfileScreen")) {}
};

class PaymentScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    PaymentScreen() : PlaceholderScreen(QStringLiteral("PaymentScreen")) {}
};

}  // namespace placeholder
