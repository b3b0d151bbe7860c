#pragma once

// Stand-ins for the viewer's screens until they are built.

#include "app/screens/placeholders/placeholder_screen.h"

namespace placeholder {

// Reads an optional map with the text to search under "initialQuery".
class SearchScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    SearchScreen();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool argumentRead_ = false;
};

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
