#pragma once

#include <QPalette>
#include <QString>

#include "toolkit/ui/theme/color_role.h"
#include "toolkit/ui/theme/text_style.h"

namespace kv {

enum class Brightness { light, dark };

// A theme: its brightness, the colour tokens and the type scale. Values, copied freely; the
// app defines its light and dark pair and hands them to ThemeManager.
class Theme {
public:
    QString name;
    Brightness brightness = Brightness::light;
    ColorTokens colors;
    TextTheme text;

    [[nodiscard]] bool isDark() const { return brightness == Brightness::dark; }
    [[nodiscard]] QColor color(ColorRole role) const { return colors[role]; }
    [[nodiscard]] const TextStyle& textStyle(TextRole role) const { return text[role]; }

    // The QPalette that stock widgets read.
    [[nodiscard]] QPalette toPalette() const;

    // Neutral defaults, so that the kit looks sane before the app sets its own pair.
    [[nodiscard]] static Theme fallbackLight();
    [[nodiscard]] static Theme fallbackDark();
};

// The standard fifteen-style scale in `family`, in `text` colour with `secondary` for the two
// secondary styles (body small, label small).
[[nodiscard]] TextTheme buildTypeScale(const QColor& text, const QColor& secondary,
                                       const QString& family = kTextFamily);

}  // namespace kv
