#pragma once

#include <QColor>
#include <array>
#include <optional>

namespace kv {

class Theme;

// The named colour tokens of a theme. Controls never hold a colour of their own: they hold a
// role (or a ColorRef) and resolve it against the current theme when they paint, so a theme
// switch reaches them without a rebuild.
enum class ColorRole {
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    onError,
    surface,
    onSurface,
    onSurfaceVariant,
    outline,
    outlineVariant,
    shadow,
    scrim,
    inverseSurface,
    onInverseSurface,
    inversePrimary,
    background,
    card,
    divider,
};

inline constexpr int kColorRoleCount = static_cast<int>(ColorRole::divider) + 1;

// One colour per role.
class ColorTokens {
public:
    QColor operator[](ColorRole role) const { return colors_[static_cast<int>(role)]; }
    void set(ColorRole role, const QColor& color) { colors_[static_cast<int>(role)] = color; }

private:
    std::array<QColor, kColorRoleCount> colors_{};
};

// A colour as a style names it: a role of the current theme (optionally at an opacity), or a
// fixed light/dark pair for the few colours that are no role.
class ColorRef {
public:
    ColorRef(ColorRole role, qreal opacity = 1.0) : role_(role), opacity_(opacity) {}
    static ColorRef fixed(const QColor& light, const QColor& dark);
    static ColorRef fixed(const QColor& both) { return fixed(both, both); }

    [[nodiscard]] QColor resolve(const Theme& theme) const;
    // Against the current theme.
    [[nodiscard]] QColor resolve() const;

private:
    ColorRole role_ = ColorRole::primary;
    qreal opacity_ = 1.0;
    std::optional<std::pair<QColor, QColor>> fixed_;
};

// `color` with its alpha multiplied by `opacity`.
[[nodiscard]] QColor withOpacity(QColor color, qreal opacity);

}  // namespace kv
