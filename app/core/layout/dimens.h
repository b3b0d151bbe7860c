#pragma once

class QWidget;

// The size classes of the window that holds `context`: mobile below 600 logical pixels wide,
// tablet up to 1200, desktop from 1200. A null context counts as a 0-wide window.
class Dimens {
public:
    static constexpr int kTabletFrom = 600;
    static constexpr int kDesktopFrom = 1200;

    [[nodiscard]] static bool isMobile(const QWidget* context);
    [[nodiscard]] static bool isTablet(const QWidget* context);
    [[nodiscard]] static bool isDesktop(const QWidget* context);
    // True when the device is a TV (setDeviceIsTV), or on Android and iOS target platforms
    // when the window's shorter side is at least 600 and it is in landscape. Always false on
    // a desktop with the device flag clear.
    [[nodiscard]] static bool isTV(const QWidget* context);

    // The device's own TV flag, set once by the start-up code.
    static void setDeviceIsTV(bool isTV);
    [[nodiscard]] static bool deviceIsTV();
};
