/*
 * Turns TextStyle values into Qt fonts and line heights, makes altered copies of them, and names
 * the text roles. lineHeight() measures the result of font(), so both follow the same size
 * rounding and weight clamping.
 */
#include "toolkit/ui/theme/text_style.h"

#include <QFontMetricsF>
#include <cmath>

namespace kv {

QFont::Weight fontWeight(int weight) {
    return static_cast<QFont::Weight>(std::clamp(weight, 100, 900));
}

QFont TextStyle::font() const {
    QFont f(family);
    // Qt accepts only whole pixel sizes above zero: 13.5 becomes 14 and 0.3 becomes 1.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(fontWeight(weight));
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

int TextStyle::lineHeight() const {
    // 14 * 1.43 = 20.02 gives 21; the font's own height wins if larger.
    return std::max(int(std::ceil(size * height)), QFontMetrics(font()).height());
}

TextStyle TextStyle::withColor(const QColor& c) const {
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withSize(qreal value) const {
    TextStyle s = *this;
    s.size = value;
    return s;
}

TextStyle TextStyle::withWeight(int value) const {
    TextStyle s = *this;
    s.weight = value;
    return s;
}

QString textRoleName(TextRole role) {
    // Indexed by the enum value, so the order must match TextRole.
    static const char* const kNames[kTextRoleCount] = {
        "displayLarge",  "displayMedium", "displaySmall", "headlineLarge", "headlineMedium",
        "headlineSmall", "titleLarge",    "titleMedium",  "titleSmall",    "bodyLarge",
        "bodyMedium",    "bodySmall",     "labelLarge",   "labelMedium",   "labelSmall"};
    return QString::fromLatin1(kNames[static_cast<int>(role)]);
}

}  // namespace kv
