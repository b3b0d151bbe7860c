#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class ResponsiveLayout;

// The four layouts that the login and sign-up screens put around their card: mobile (the
// banner on top, the card overlapping it by 30), tablet (the banner behind a centred card at
// most 600 wide), desktop (the banner pane and the card pane at 6 to 4) and TV (the desktop
// panes with the on-screen keyboard on the banner).
namespace AuthLayouts {

inline constexpr const char* kBannerImage = "assets/images/login_cinema.webp";

struct Parts {
    // Builds the card; called again whenever the layout changes.
    std::function<std::unique_ptr<QWidget>(bool isDesktop, bool isTV, bool isTablet)> card;
    // The TV pane's on-screen keyboard.
    std::function<std::unique_ptr<QWidget>()> keyboard;
    // The banner's share of the height in the mobile layout.
    qreal mobileBannerShare = 2.0 / 7.0;
};

[[nodiscard]] std::unique_ptr<QWidget> _buildMobile(const Parts& parts);
[[nodiscard]] std::unique_ptr<QWidget> _buildTablet(const Parts& parts);
[[nodiscard]] std::unique_ptr<QWidget> _buildDesktop(const Parts& parts);
[[nodiscard]] std::unique_ptr<QWidget> _buildTV(const Parts& parts);

// A ResponsiveLayout over the four.
[[nodiscard]] std::unique_ptr<ResponsiveLayout> responsive(Parts parts);

}  // namespace AuthLayouts
