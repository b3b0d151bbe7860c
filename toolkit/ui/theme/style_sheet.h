#pragma once

#include <QString>

#include "toolkit/ui/theme/color_role.h"
#include "toolkit/ui/theme/text_style.h"
#include "toolkit/ui/theme/theme.h"

class QLabel;
class QPushButton;
class QWidget;

namespace kv {

// The application style sheet of `theme`: colours for stock widgets and for the properties
// below. Fonts are set in code (style sheets cannot carry letter spacing).
[[nodiscard]] QString buildStyleSheet(const Theme& theme);

enum class ButtonVariant { filled, outlined, text, tonal };

// Marks a stock push button with a variant of the generated sheet.
void setButtonVariant(QPushButton* button, ButtonVariant variant);

// Gives a label the font of `role` and, through the sheet, its colour in every theme.
void applyTextStyle(QLabel* label, TextRole role);

// Gives any widget's text the colour of `role` through the sheet ("kvColor" property).
void setTextColorRole(QWidget* widget, ColorRole role);

// "#AARRGGBB" is not CSS; the sheet wants rgba().
[[nodiscard]] QString cssColor(const QColor& color);

}  // namespace kv
