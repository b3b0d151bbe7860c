#pragma once

#include <QObject>
#include <chrono>
#include <optional>

#include "toolkit/ui/theme/theme.h"

namespace kv {

enum class ThemeMode { system, light, dark };

// `linux` is a predefined macro in GNU mode, hence linuxDesktop.
enum class TargetPlatform { android, fuchsia, iOS, linuxDesktop, macOS, windows };

// The one theme of the process. It holds the light/dark pair and the mode, applies the
// effective theme to the application as a QPalette plus a generated style sheet, cross-fades
// visible windows over the change, and emits themeChanged() once per switch. Controls read
// currentTheme() when they paint.
//
// "Follow the system" has no colour-scheme API to ask in Qt 6.4: it means the lightness of the
// platform palette captured when the manager is first made (or the injected brightness).
class ThemeManager : public QObject {
    Q_OBJECT
public:
    static ThemeManager& instance();

    [[nodiscard]] const Theme& current() const { return current_; }
    [[nodiscard]] const Theme& lightTheme() const { return light_; }
    [[nodiscard]] const Theme& darkTheme() const { return dark_; }
    [[nodiscard]] ThemeMode mode() const { return mode_; }

    void setThemes(const Theme& light, const Theme& dark);
    void setMode(ThemeMode mode);

    [[nodiscard]] Brightness systemBrightness() const;
    // Tests (and hosts that know better) replace the palette guess.
    void setSystemBrightness(std::optional<Brightness> brightness);

    [[nodiscard]] std::chrono::milliseconds transitionDuration() const { return transition_; }
    // 200 ms by default; zero switches without a cross-fade.
    void setTransitionDuration(std::chrono::milliseconds duration) { transition_ = duration; }

    [[nodiscard]] TargetPlatform targetPlatform() const { return platform_; }
    void setTargetPlatform(TargetPlatform platform) { platform_ = platform; }

    // Applies the current theme to the application without a cross-fade (first start).
    void applyNow();

signals:
    void themeChanged();

private:
    ThemeManager();
    void update(bool animate, bool force);
    [[nodiscard]] const Theme& effective() const;

    Theme light_;
    Theme dark_;
    Theme current_;
    ThemeMode mode_ = ThemeMode::system;
    Brightness paletteBrightness_ = Brightness::light;
    std::optional<Brightness> injectedBrightness_;
    std::chrono::milliseconds transition_{200};
    TargetPlatform platform_;
    bool applied_ = false;
};

// The theme the controls paint with.
[[nodiscard]] inline const Theme& currentTheme() {
    return ThemeManager::instance().current();
}

}  // namespace kv
