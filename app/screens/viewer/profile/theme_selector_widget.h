#pragma once

// The "Theme Selection" card: Light, Dark and System side by side, the current one marked.
// Choosing an option reports its mode, also when it is the marked one.

#include <QWidget>
#include <array>
#include <functional>

#include "toolkit/ui/theme/theme_manager.h"

class TVFocusWrapper;

class ThemeSelectorWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array kModes{kv::ThemeMode::light, kv::ThemeMode::dark,
                                       kv::ThemeMode::system};

    ThemeSelectorWidget(kv::ThemeMode currentThemeMode,
                        std::function<void(kv::ThemeMode)> onThemeChanged,
                        QWidget* parent = nullptr);

    void setCurrentThemeMode(kv::ThemeMode mode);
    [[nodiscard]] kv::ThemeMode currentThemeMode() const { return current_; }
    // The option of `mode`: activating it reports the mode.
    [[nodiscard]] TVFocusWrapper* option(kv::ThemeMode mode) const;
    // Whether the option of `mode` shows the marked look (once its blend has passed half).
    [[nodiscard]] bool isMarked(kv::ThemeMode mode) const;

private:
    kv::ThemeMode current_;
    std::function<void(kv::ThemeMode)> onThemeChanged_;
    std::array<TVFocusWrapper*, 3> options_{};
};
