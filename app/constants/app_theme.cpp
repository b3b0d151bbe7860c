/*
 * Builds the two themes from pairs of light and dark colours, keeps them and the matching control
 * styles as function-local statics, and writes the style sheet for stock Qt controls. On first use
 * controls() runs AppControlStyles::build(), which asks lightTheme() or darkTheme(), which in turn
 * runs buildTheme(); nothing in that chain may call back up it. currentControls() and
 * applyControlStyleSheet() take the theme from kv::currentTheme() instead of a flag.
 */
#include "app/constants/app_theme.h"

#include <QPointer>
#include <QWidget>
#include <cmath>

#include "app/constants/app_control_styles.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::ColorRole;

namespace AppTheme {

namespace {

// Roles with their own colours are set first and the derived ones last, because a derived role
// copies its base out of the half-built theme.
kv::Theme buildTheme(bool light) {
    kv::Theme t;
    t.name = light ? QStringLiteral("AppTheme.light") : QStringLiteral("AppTheme.dark");
    t.brightness = light ? kv::Brightness::light : kv::Brightness::dark;
    // Both colours are 0xAARRGGBB. fromRgba() keeps the alpha byte, which the QColor(QRgb)
    // constructor would ignore; the shadow role, with alpha 0x0F, depends on that.
    auto set = [&](ColorRole role, QRgb l, QRgb d) {
        t.colors.set(role, QColor::fromRgba(light ? l : d));
    };
    // Reads the base role at the moment of the call, so the base must be set already. For example,
    // primaryContainer in the light theme is 0xFF1B5E20 at 10 percent, which gives 0x1A1B5E20.
    auto derive = [&](ColorRole role, ColorRole base, int percent) {
        t.colors.set(role, at(t.colors[base], percent));
    };
    set(ColorRole::primary, kPrimaryLight, kPrimaryDark);
    set(ColorRole::onPrimary, 0xFFFFFFFF, 0xFF000000);
    set(ColorRole::secondary, kSecondary, kSecondary);
    set(ColorRole::onSecondary, 0xFFFFFFFF, 0xFF000000);
    set(ColorRole::tertiary, kTertiary, kTertiary);
    set(ColorRole::onTertiary, 0xFFFFFFFF, 0xFF000000);
    set(ColorRole::error, kErrorLight, kErrorDark);
    set(ColorRole::onError, 0xFFFFFFFF, 0xFF000000);
    set(ColorRole::surface, 0xFFFFFFFF, 0xFF1E1E1E);
    set(ColorRole::onSurface, 0xFF000000, 0xFFFFFFFF);
    set(ColorRole::onSurfaceVariant, 0xFF757575, 0xFFB3B3B3);
    set(ColorRole::outline, 0xFFE9ECEF, 0xFF2D2D2D);
    set(ColorRole::shadow, 0x0F000000, 0x0FFFFFFF);
    set(ColorRole::inverseSurface, 0xFF1E1E1E, 0xFFFFFFFF);
    set(ColorRole::onInverseSurface, 0xFFFFFFFF, 0xFF000000);
    set(ColorRole::inversePrimary, kPrimaryDark, kPrimaryLight);
    set(ColorRole::background, 0xFFF5F5F5, 0xFF121212);
    set(ColorRole::card, 0xFFFFFFFF, 0xFF1E1E1E);
    set(ColorRole::divider, 0xFFE0E0E0, 0xFF424242);
    // The scrim is black in both themes but denser in the dark one: 54 percent gives alpha 138 and
    // 87 percent gives alpha 222.
    t.colors.set(ColorRole::scrim, at(Qt::black, light ? 54 : 87));
    derive(ColorRole::primaryContainer, ColorRole::primary, 10);
    derive(ColorRole::onPrimaryContainer, ColorRole::primary, 100);
    derive(ColorRole::secondaryContainer, ColorRole::secondary, 10);
    derive(ColorRole::onSecondaryContainer, ColorRole::secondary, 100);
    derive(ColorRole::tertiaryContainer, ColorRole::tertiary, 10);
    derive(ColorRole::onTertiaryContainer, ColorRole::tertiary, 100);
    derive(ColorRole::outlineVariant, ColorRole::outline, 50);
    t.text = _buildTextTheme(light);
    return t;
}

}  // namespace

// Replaces the alpha of the colour and does not multiply it, so a translucent input loses its own
// opacity. Percent has to stay within 0 to 100 for the result to fit setAlpha(). Halves round up:
// 50 percent is 127.5 and becomes 128.
QColor at(const QColor& color, int percent) {
    QColor c = color;
    c.setAlpha(static_cast<int>(std::lround(255.0 * percent / 100.0)));
    return c;
}

// The static is built on the first call, and later calls return the same object, so callers may
// keep the reference while the program runs.
const kv::Theme& lightTheme() {
    static const kv::Theme theme = buildTheme(true);
    return theme;
}

const kv::Theme& darkTheme() {
    static const kv::Theme theme = buildTheme(false);
    return theme;
}

// The two greys repeat the onSurfaceVariant pair in buildTheme(); a change to one needs the same
// change in the other to keep secondary text uniform.
kv::TextTheme _buildTextTheme(bool isLight) {
    return kv::buildTypeScale(isLight ? QColor(Qt::black) : QColor(Qt::white),
                              QColor::fromRgba(isLight ? 0xFF757575 : 0xFFB3B3B3), kv::kTextFamily);
}

kv::TextStyle getDataTextStyle(int weight, bool isLight, qreal size) {
    kv::TextStyle style;
    style.family = kv::kMonoFamily;
    style.weight = weight;
    style.size = size;
    style.height = 1.0;
    style.letterSpacing = 0;
    style.color = isLight ? QColor(Qt::black) : QColor(Qt::white);
    return style;
}

// The first call builds both sets, whichever one is asked for, and therefore both themes too.
const AppControlStyles& controls(bool isLight) {
    static const AppControlStyles light = AppControlStyles::build(true);
    static const AppControlStyles dark = AppControlStyles::build(false);
    return isLight ? light : dark;
}

const AppControlStyles& currentControls() {
    return controls(!kv::currentTheme().isDark());
}

void install() {
    kv::ThemeManager::instance().setThemes(lightTheme(), darkTheme());
}

QString controlStyleSheet(const kv::Theme& theme) {
    const bool light = !theme.isDark();
    // Goes through at(), so the role's own alpha is overwritten: with the default of 100 even a
    // translucent role comes out opaque.
    auto c = [&](ColorRole role, int percent = 100) {
        return kv::cssColor(at(theme.color(role), percent));
    };
    const QString outline = c(ColorRole::outline);
    QString s;
    // Check boxes: primary fill when checked, a 1 px (light) or 2 px (dark) outline border.
    s += QStringLiteral(
             "QCheckBox::indicator{width:16px;height:16px;border-radius:2px;border:%1px solid %2;"
             "background:transparent;}"
             "QCheckBox::indicator:checked{background:%3;border-color:%3;}")
             .arg(light ? 1 : 2)
             .arg(outline, c(ColorRole::primary));
    // The checked dot is a radial gradient: solid primary up to 0.45 of the radius, then a short
    // fade to transparent at 0.5, which softens the edge of the dot.
    s +=
        QStringLiteral(
            "QRadioButton::indicator{width:16px;height:16px;border-radius:8px;border:2px solid %1;}"
            "QRadioButton::indicator:checked{border-color:%2;background:qradialgradient(cx:0.5,"
            "cy:0.5,radius:0.5,fx:0.5,fy:0.5,stop:0 %2,stop:0.45 %2,stop:0.5 transparent);}")
            .arg(c(ColorRole::onSurfaceVariant), c(ColorRole::primary));
    s += QStringLiteral(
             "QProgressBar{background:%1;border:none;border-radius:2px;max-height:4px;"
             "color:transparent;}QProgressBar::chunk{background:%2;border-radius:2px;}")
             .arg(c(ColorRole::primary, 20), c(ColorRole::primary));
    // The handle is taller than the groove. The margin of -6px lets it reach beyond the groove
    // above and below: 4 + 6 + 6 = 16 px, its full height.
    s += QStringLiteral(
             "QSlider::groove:horizontal{height:4px;background:%1;border-radius:2px;}"
             "QSlider::sub-page:horizontal{background:%2;border-radius:2px;}"
             "QSlider::handle:horizontal{background:%2;width:16px;height:16px;margin:-6px 0;"
             "border-radius:8px;}")
             .arg(c(ColorRole::primary, 30), c(ColorRole::primary));
    // Unselected tabs carry a transparent 2 px bottom border, so that selecting a tab colours the
    // line without changing the tab's height.
    s += QStringLiteral(
             "QTabBar::tab{background:transparent;color:%1;padding:10px 16px;border:none;"
             "font-size:14px;font-weight:400;border-bottom:2px solid transparent;}"
             "QTabBar::tab:selected{color:%2;font-weight:600;border-bottom:2px solid %2;}")
             .arg(c(ColorRole::onSurfaceVariant), c(ColorRole::primary));
    s += QStringLiteral(
             "QMenu{background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:4px;}"
             "QMenu::item{padding:8px 16px;border-radius:4px;}"
             "QMenu::item:selected{background:%4;}")
             .arg(c(ColorRole::surface), c(ColorRole::onSurface), outline,
                  c(ColorRole::primary, 10));
    return s;
}

// Needs a non-null root and replaces any sheet set on it before. Call it once per widget, since
// each call adds another connection.
void applyControlStyleSheet(QWidget* root) {
    root->setStyleSheet(controlStyleSheet(kv::currentTheme()));
    QPointer<QWidget> guard(root);
    // With root as the context object, Qt drops the connection when root is destroyed. The theme
    // is read again when the signal arrives, so the sheet is built from the theme current at that
    // time.
    QObject::connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, root, [guard] {
        if (guard) guard->setStyleSheet(controlStyleSheet(kv::currentTheme()));
    });
}

}  // namespace AppTheme
