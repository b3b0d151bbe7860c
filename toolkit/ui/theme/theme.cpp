/*
 * Builds whole themes and translates them for stock widgets. The fallback pair fills the base
 * colour tokens first, derives the containers from them, and builds the type scale last, from the
 * finished text colours. One table drives the type scale, and toPalette() maps the tokens onto
 * QPalette roles at the time of the call, so a palette does not follow later changes to its theme.
 */
#include "toolkit/ui/theme/theme.h"

namespace kv {

namespace {

// One row of the type scale: `height` is a multiple of `size`, `spacing` is in pixels, and
// `secondary` picks the second colour given to buildTypeScale().
struct ScaleEntry {
    TextRole role;
    qreal size;
    int weight;
    qreal height;
    qreal spacing;
    bool secondary;
};

// Needs a row for each TextRole: buildTypeScale() sets only the roles it finds here, and a role
// left out would keep the TextStyle defaults, black text included.
constexpr ScaleEntry kScale[] = {
    {TextRole::displayLarge, 57, 700, 1.12, -0.25, false},
    {TextRole::displayMedium, 45, 700, 1.16, 0, false},
    {TextRole::displaySmall, 36, 600, 1.22, 0, false},
    {TextRole::headlineLarge, 32, 600, 1.25, 0, false},
    {TextRole::headlineMedium, 28, 600, 1.29, 0, false},
    {TextRole::headlineSmall, 24, 600, 1.33, 0, false},
    {TextRole::titleLarge, 22, 600, 1.27, 0, false},
    {TextRole::titleMedium, 16, 600, 1.5, 0.15, false},
    {TextRole::titleSmall, 14, 600, 1.43, 0.1, false},
    {TextRole::bodyLarge, 16, 400, 1.5, 0.5, false},
    {TextRole::bodyMedium, 14, 400, 1.43, 0.25, false},
    {TextRole::bodySmall, 12, 400, 1.33, 0.4, true},
    {TextRole::labelLarge, 14, 500, 1.43, 0.1, false},
    {TextRole::labelMedium, 12, 500, 1.33, 0.5, false},
    {TextRole::labelSmall, 11, 500, 1.45, 0.5, true},
};

// Both variants come from one list of light and dark pairs, so a role cannot be set in one and
// forgotten in the other.
Theme fallback(bool light) {
    Theme t;
    t.name = light ? QStringLiteral("light") : QStringLiteral("dark");
    t.brightness = light ? Brightness::light : Brightness::dark;
    auto set = [&](ColorRole role, QRgb l, QRgb d) {
        t.colors.set(role, QColor::fromRgba(light ? l : d));
    };
    set(ColorRole::primary, 0xFF3F51B5, 0xFF9FA8DA);
    set(ColorRole::onPrimary, 0xFFFFFFFF, 0xFF000000);
    set(ColorRole::secondary, 0xFF00897B, 0xFF80CBC4);
    set(ColorRole::onSecondary, 0xFFFFFFFF, 0xFF000000);
    set(ColorRole::tertiary, 0xFF8E24AA, 0xFFCE93D8);
    set(ColorRole::onTertiary, 0xFFFFFFFF, 0xFF000000);
    set(ColorRole::error, 0xFFB00020, 0xFFCF6679);
    set(ColorRole::onError, 0xFFFFFFFF, 0xFF000000);
    set(ColorRole::surface, 0xFFFFFFFF, 0xFF1E1E1E);
    set(ColorRole::onSurface, 0xFF000000, 0xFFFFFFFF);
    set(ColorRole::onSurfaceVariant, 0xFF757575, 0xFFB3B3B3);
    set(ColorRole::outline, 0xFFDADCE0, 0xFF3C3C3C);
    set(ColorRole::shadow, 0x29000000, 0x29000000);
    set(ColorRole::scrim, 0x8A000000, 0xDE000000);
    set(ColorRole::inverseSurface, 0xFF1E1E1E, 0xFFFFFFFF);
    set(ColorRole::onInverseSurface, 0xFFFFFFFF, 0xFF000000);
    set(ColorRole::background, 0xFFF5F5F5, 0xFF121212);
    set(ColorRole::card, 0xFFFFFFFF, 0xFF1E1E1E);
    set(ColorRole::divider, 0xFFE0E0E0, 0xFF424242);
    // Containers and variants derive from their base colours.
    auto derive = [&](ColorRole target, ColorRole base, qreal opacity) {
        // Reads the base from the tokens already stored, so the base must be set before anything
        // is derived from it.
        t.colors.set(target, withOpacity(t.colors[base], opacity));
    };
    derive(ColorRole::primaryContainer, ColorRole::primary, 0.1);
    derive(ColorRole::onPrimaryContainer, ColorRole::primary, 1.0);
    derive(ColorRole::secondaryContainer, ColorRole::secondary, 0.1);
    derive(ColorRole::onSecondaryContainer, ColorRole::secondary, 1.0);
    derive(ColorRole::tertiaryContainer, ColorRole::tertiary, 0.1);
    derive(ColorRole::onTertiaryContainer, ColorRole::tertiary, 1.0);
    derive(ColorRole::outlineVariant, ColorRole::outline, 0.5);
    // The primary of the opposite brightness, to go with inverseSurface, which is likewise the
    // other variant's surface.
    t.colors.set(ColorRole::inversePrimary, light ? QColor(0xFF9FA8DA) : QColor(0xFF3F51B5));
    // The styles keep copies of these two colours, so this has to follow the set() calls for both
    // roles.
    t.text = buildTypeScale(t.colors[ColorRole::onSurface], t.colors[ColorRole::onSurfaceVariant]);
    return t;
}

}  // namespace

TextTheme buildTypeScale(const QColor& text, const QColor& secondary, const QString& family) {
    TextTheme scale;
    for (const ScaleEntry& e : kScale) {
        TextStyle s;
        s.family = family;
        s.size = e.size;
        s.weight = e.weight;
        s.height = e.height;
        s.letterSpacing = e.spacing;
        // Copied by value: changing a theme's tokens later does not recolour its text until the
        // scale is built again.
        s.color = e.secondary ? secondary : text;
        scale.set(e.role, s);
    }
    return scale;
}

QPalette Theme::toPalette() const {
    QPalette p;
    const QColor text = colors[ColorRole::onSurface];
    const QColor muted = colors[ColorRole::onSurfaceVariant];
    p.setColor(QPalette::Window, colors[ColorRole::background]);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, colors[ColorRole::surface]);
    p.setColor(QPalette::AlternateBase, colors[ColorRole::background]);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, withOpacity(muted, 0.7));
    p.setColor(QPalette::Button, colors[ColorRole::surface]);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, colors[ColorRole::error]);
    p.setColor(QPalette::Highlight, colors[ColorRole::primary]);
    p.setColor(QPalette::HighlightedText, colors[ColorRole::onPrimary]);
    p.setColor(QPalette::Link, colors[ColorRole::primary]);
    p.setColor(QPalette::LinkVisited, colors[ColorRole::primary]);
    p.setColor(QPalette::ToolTipBase, colors[ColorRole::inverseSurface]);
    p.setColor(QPalette::ToolTipText, colors[ColorRole::onInverseSurface]);
    p.setColor(QPalette::Light, colors[ColorRole::surface]);
    // Light, Midlight, Mid, Dark and Shadow are the shades that widget styles use for bevels and
    // frames.
    p.setColor(QPalette::Midlight, colors[ColorRole::outline]);
    p.setColor(QPalette::Mid, colors[ColorRole::divider]);
    p.setColor(QPalette::Dark, muted);
    p.setColor(QPalette::Shadow, colors[ColorRole::shadow]);
    // setColor() without a group writes the active, inactive and disabled groups alike, so the
    // disabled colours must come after the general ones or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, withOpacity(text, 0.38));
    }
    return p;
}

Theme Theme::fallbackLight() {
    return fallback(true);
}
Theme Theme::fallbackDark() {
    return fallback(false);
}

}  // namespace kv
