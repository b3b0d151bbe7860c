/*
 * Fills one AppControlStyles value for the light or the dark theme, from that theme's colour roles
 * plus a few fixed colours. The app's own structs receive QColor values already picked for the
 * theme, while the kit's structs receive ColorRef values that name a role or carry fixed colours.
 * AppTheme::controls() calls build() to fill its two static values, so build() may read the themes
 * but must not call controls() itself.
 */
#include "app/constants/app_control_styles.h"

#include "app/constants/app_theme.h"

using kv::ColorRef;
using kv::ColorRole;

namespace {

kv::TextStyle inter(qreal size, int weight, const QColor& color) {
    kv::TextStyle s;
    s.family = kv::kTextFamily;
    s.size = size;
    s.weight = weight;
    s.color = color;
    return s;
}

}  // namespace

AppControlStyles AppControlStyles::build(bool isLight) {
    const kv::Theme& t = isLight ? AppTheme::lightTheme() : AppTheme::darkTheme();
    const QColor ink = isLight ? QColor(Qt::black) : QColor(Qt::white);
    const QColor paper = isLight ? QColor(Qt::white) : QColor(0xFF1E1E1E);
    const QColor primary = t.color(ColorRole::primary);
    const QColor shadow = t.color(ColorRole::shadow);
    AppControlStyles s;

    // These brace lists fill the structs by member order, here background, foreground, elevation,
    // scrolledElevation, title. Swapping two members of the same type in the header would still
    // compile and mix up the values.
    s.appBar = {paper, ink, 0, 2, inter(20, 600, ink)};
    s.card = {t.color(ColorRole::card), shadow, isLight ? 2.0 : 4.0, {16, 8, 16, 8}, 8};
    s.bottomNavigation = {paper,
                          primary,
                          t.color(ColorRole::onSurfaceVariant),
                          8,
                          inter(12, 500, primary),
                          inter(12, 400, t.color(ColorRole::onSurfaceVariant))};
    s.floatingActionButton = {t.color(ColorRole::secondary),
                              isLight ? QColor(Qt::white) : QColor(Qt::black), 4, 12};

    s.toggleSwitch.thumbOn = ColorRef(ColorRole::primary);
    s.toggleSwitch.trackOn = ColorRef(ColorRole::primary, 0.5);
    s.toggleSwitch.thumbOff = ColorRef::fixed(QColor(0xFFE0E0E0), QColor(0xFF757575));
    s.toggleSwitch.trackOff = ColorRef::fixed(QColor(0xFFE0E0E0), QColor(0xFF757575));

    // Only the dark theme fills the chip and list tile here. In the light theme listTile keeps its
    // default padding, and its QColor members stay default-constructed, which Qt treats as invalid
    // colours.
    if (!isLight) {
        s.chip.background = ColorRef::fixed(QColor(0xFF424242));
        s.chip.selectedBackground = ColorRef(ColorRole::primary, 0.2);
        s.chip.label = ColorRef::fixed(QColor(Qt::white));
        s.chip.selectedLabel = ColorRef::fixed(QColor(Qt::white));
        s.chip.text = inter(12, 500, Qt::white);
        s.listTile = {QColor(0xFFB3B3B3),
                      Qt::white,
                      inter(16, 500, Qt::white),
                      inter(14, 400, QColor(0xFFB3B3B3)),
                      {16, 8, 16, 8},
                      AppTheme::at(primary, 10)};
    }

    s.textField.fill = ColorRef::fixed(Qt::white, QColor(0xFF1E1E1E));
    s.textField.border = ColorRef(ColorRole::outline);
    s.textField.focusBorder = ColorRef(ColorRole::primary);
    s.textField.error = ColorRef(ColorRole::error);
    s.textField.label = ColorRef(ColorRole::onSurfaceVariant);
    s.textField.radius = 8;
    s.textField.padding = {16, 12, 16, 12};

    s.progress.color = ColorRef(ColorRole::primary);
    s.progress.track = ColorRef(ColorRole::primary, 0.2);

    s.snackBar.background = ColorRef::fixed(Qt::black, Qt::white);
    s.snackBar.foreground = ColorRef::fixed(Qt::white, Qt::black);
    s.snackBar.action = ColorRef(ColorRole::secondary);
    s.snackBar.floatingRadius = 8;

    s.bottomSheet = {paper, shadow, 8, 16, inter(18, 600, ink), inter(14, 400, ink)};
    s.dialog = {paper, shadow, 8, 12, inter(18, 600, ink), inter(14, 400, ink)};
    // The inactive track is primary at 30 percent (76.5, rounded to alpha 77) and the overlay is
    // primary at 20 percent (alpha 51). The 4 px track and 8 px thumb radius match the QSlider
    // rules in controlStyleSheet(), so change both together.
    s.slider = {4, primary, AppTheme::at(primary, 30), primary, 8, AppTheme::at(primary, 20)};
    // The tooltip inverts the theme: near-opaque black with white text in the light one, and the
    // reverse in the dark one. 90 percent gives alpha 230.
    s.tooltip = {isLight ? AppTheme::at(Qt::black, 90) : AppTheme::at(Qt::white, 90),
                 4,
                 {8, 4, 8, 4},
                 inter(12, 400, isLight ? QColor(Qt::white) : QColor(Qt::black))};
    s.checkMark = Qt::black;
    return s;
}
