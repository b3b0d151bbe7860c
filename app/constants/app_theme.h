#pragma once

#include <QColor>
#include <QString>

#include "toolkit/ui/theme/text_style.h"
#include "toolkit/ui/theme/theme.h"

class QWidget;
struct AppControlStyles;

// The app's two themes (colour roles and the Inter type scale), the looks of the standard
// controls, and the monospaced data style. Both themes are built once, on first use, and
// shared; nothing changes them afterwards.
namespace AppTheme {

inline constexpr QRgb kPrimaryLight = 0xFF1B5E20;
inline constexpr QRgb kPrimaryDark = 0xFF4CAF50;
inline constexpr QRgb kSecondary = 0xFFFF6F00;
inline constexpr QRgb kTertiary = 0xFFE91E63;
inline constexpr QRgb kErrorLight = 0xFFB00020;
inline constexpr QRgb kErrorDark = 0xFFCF6679;

[[nodiscard]] const kv::Theme& lightTheme();
[[nodiscard]] const kv::Theme& darkTheme();

// The fifteen styles in Inter: black text for the light theme, white for the dark one, and the
// secondary grey for body small and label small.
[[nodiscard]] kv::TextTheme _buildTextTheme(bool isLight);

// JetBrains Mono at `weight` and `size`, letter spacing 0, black when `isLight`, else white.
// Built per call; callers that want another colour use withColor().
[[nodiscard]] kv::TextStyle getDataTextStyle(int weight, bool isLight, qreal size);

// The looks of the standard controls in the light or dark theme.
[[nodiscard]] const AppControlStyles& controls(bool isLight);
[[nodiscard]] const AppControlStyles& currentControls();

// `color` at `percent` opacity: alpha = round(255 * percent / 100), so 10 % is 0x1A.
[[nodiscard]] QColor at(const QColor& color, int percent);

// Hands both themes to the kit's theme manager (which applies the palette and its sheet).
void install();

// The style sheet of the stock controls the kit's sheet does not style (check boxes, radio
// buttons, progress bars, sliders, tab bars, menus). Set on the root widget, it follows every
// theme switch.
[[nodiscard]] QString controlStyleSheet(const kv::Theme& theme);
void applyControlStyleSheet(QWidget* root);

}  // namespace AppTheme
