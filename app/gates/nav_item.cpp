/*
 * Picks the selected, unselected and background colours by the current theme's brightness, reading
 * the theme on each call, so a repaint picks up a changed theme.
 */
#include "app/gates/nav_item.h"

#include "app/constants/app_theme.h"
#include "toolkit/ui/theme/theme_manager.h"

NavColors NavColors::current() {
    const bool dark = kv::currentTheme().isDark();
    return dark ? NavColors{QColor::fromRgba(AppTheme::kPrimaryDark), QColor::fromRgba(0xFFB3B3B3),
                            QColor::fromRgba(0xFF1E1E1E)}
                : NavColors{QColor::fromRgba(AppTheme::kPrimaryLight), QColor::fromRgba(0xFF757575),
                            QColor(Qt::white)};
}
