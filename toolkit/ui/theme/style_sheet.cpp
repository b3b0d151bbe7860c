/*
 * Builds the Qt style sheet of a theme and tags widgets so that its rules reach them.
 * buildStyleSheet writes the theme's colours into rules that select on the dynamic properties
 * kvVariant, kvText and kvColor; the setters at the end store those properties and repolish the
 * widget. Both sides must spell the values alike: roleName and textRoleName serve both, while the
 * button variants are literals written in each place.
 */
#include "toolkit/ui/theme/style_sheet.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

namespace {

// Indexed by the value of ColorRole, so the order must be that of the enum. A role added there
// without a name here still compiles, but shifts the names after it or leaves a null entry at the
// end.
const char* const kColorRoleNames[kColorRoleCount] = {"primary",
                                                      "onPrimary",
                                                      "primaryContainer",
                                                      "onPrimaryContainer",
                                                      "secondary",
                                                      "onSecondary",
                                                      "secondaryContainer",
                                                      "onSecondaryContainer",
                                                      "tertiary",
                                                      "onTertiary",
                                                      "tertiaryContainer",
                                                      "onTertiaryContainer",
                                                      "error",
                                                      "onError",
                                                      "surface",
                                                      "onSurface",
                                                      "onSurfaceVariant",
                                                      "outline",
                                                      "outlineVariant",
                                                      "shadow",
                                                      "scrim",
                                                      "inverseSurface",
                                                      "onInverseSurface",
                                                      "inversePrimary",
                                                      "background",
                                                      "card",
                                                      "divider"};

QString roleName(ColorRole role) {
    return QString::fromLatin1(kColorRoleNames[static_cast<int>(role)]);
}

// `over` laid on `base` at `amount`, as a state layer.
QColor overlay(const QColor& base, const QColor& over, qreal amount) {
    // A linear mix per channel: 0.2 under 1.0 at amount 0.08 gives 0.2 + 0.8 * 0.08 = 0.264. The
    // alpha of `base` is kept.
    auto mix = [&](float a, float b) { return a + (b - a) * float(amount); };
    QColor c;
    c.setRgbF(mix(base.redF(), over.redF()), mix(base.greenF(), over.greenF()),
              mix(base.blueF(), over.blueF()), base.alphaF());
    return c;
}

void repolish(QWidget* widget) {
    // Qt does not match property selectors again when a dynamic property changes; unpolishing and
    // polishing makes it do so.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}  // namespace

QString cssColor(const QColor& c) {
    // The alpha is written as a fraction with three decimals, so 128 of 255 becomes 0.502.
    // QString::number uses a point in every locale, as the style sheet needs.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

QString buildStyleSheet(const Theme& t) {
    // The opacity multiplies the alpha the role already has; it does not replace it.
    auto c = [&](ColorRole role, qreal opacity = 1.0) {
        return cssColor(withOpacity(t.color(role), opacity));
    };
    const QColor primary = t.color(ColorRole::primary);
    const QColor onPrimary = t.color(ColorRole::onPrimary);
    QString s;
    // Hover and pressed mix onPrimary into primary and keep primary's alpha. The flat variants
    // below use a translucent primary instead, which lets the background show through.
    s += QStringLiteral(
             "QPushButton[kvVariant=\"filled\"]{background:%1;color:%2;border:none;"
             "border-radius:8px;padding:12px 24px;font-weight:500;}"
             "QPushButton[kvVariant=\"filled\"]:hover{background:%3;}"
             "QPushButton[kvVariant=\"filled\"]:pressed{background:%4;}")
             .arg(cssColor(primary), cssColor(onPrimary),
                  cssColor(overlay(primary, onPrimary, 0.08)),
                  cssColor(overlay(primary, onPrimary, 0.12)));
    s += QStringLiteral(
             "QPushButton[kvVariant=\"tonal\"]{background:%1;color:%2;border:none;"
             "border-radius:8px;padding:12px 24px;font-weight:500;}")
             .arg(c(ColorRole::primary, 0.12), c(ColorRole::primary));
    // The strings go to one arg() call, which fills each marker wherever it occurs, so %1 colours
    // both outlined and text buttons.
    s += QStringLiteral(
             "QPushButton[kvVariant=\"outlined\"]{background:transparent;color:%1;"
             "border:1px solid %2;border-radius:8px;padding:12px 24px;font-weight:500;}"
             "QPushButton[kvVariant=\"text\"]{background:transparent;color:%1;border:none;"
             "border-radius:8px;padding:8px 16px;font-weight:500;}"
             "QPushButton[kvVariant=\"outlined\"]:hover,QPushButton[kvVariant=\"text\"]:hover,"
             "QPushButton[kvVariant=\"tonal\"]:hover{background:%3;}"
             "QPushButton[kvVariant=\"outlined\"]:pressed,QPushButton[kvVariant=\"text\"]:pressed{"
             "background:%4;}")
             .arg(c(ColorRole::primary), c(ColorRole::outline), c(ColorRole::primary, 0.08),
                  c(ColorRole::primary, 0.12));
    // An attribute plus a state outranks the plain variant rules, and coming later wins the tie
    // with their hover and pressed rules. The border colour shows just on outlined buttons, as the
    // others have no border.
    s += QStringLiteral("QPushButton[kvVariant]:disabled{background:%1;color:%2;border-color:%1;}")
             .arg(c(ColorRole::onSurface, 0.12), c(ColorRole::onSurface, 0.38));
    s += QStringLiteral(
             "QToolTip{background:%1;color:%2;border:none;border-radius:4px;padding:4px 8px;}")
             .arg(cssColor(withOpacity(t.color(ColorRole::inverseSurface), 0.9)),
                  c(ColorRole::onInverseSurface));
    // Selects by object name, so other line edits keep their look. Selected text keeps its normal
    // colour on a translucent highlight.
    s += QStringLiteral(
             "QLineEdit#kvTextFieldInput{border:none;background:transparent;padding:0;"
             "color:%1;selection-background-color:%2;selection-color:%3;}")
             .arg(c(ColorRole::onSurface), c(ColorRole::primary, 0.35), c(ColorRole::onSurface));
    // The radius of 4 is half the 8 pixel thickness, which rounds the handle's ends fully. The
    // minimum length keeps the handle easy to grab in long content, and the arrow buttons shrink
    // to nothing.
    s += QStringLiteral(
             "QScrollBar:vertical{background:transparent;width:8px;margin:0;}"
             "QScrollBar::handle:vertical{background:%1;border-radius:4px;min-height:24px;}"
             "QScrollBar:horizontal{background:transparent;height:8px;margin:0;}"
             "QScrollBar::handle:horizontal{background:%1;border-radius:4px;min-width:24px;}"
             "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;}"
             "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}")
             .arg(c(ColorRole::onSurfaceVariant, 0.5));
    // These rules carry the colour only; applyTextStyle sets the font on the label itself.
    for (int i = 0; i < kTextRoleCount; ++i) {
        const auto role = static_cast<TextRole>(i);
        s += QStringLiteral("QLabel[kvText=\"%1\"]{color:%2;}")
                 .arg(textRoleName(role), cssColor(t.textStyle(role).color));
    }
    // Written after the text roles so that an explicit colour wins over the role's own; the
    // QLabel selector matches the text roles' specificity (a bare * would lose to them).
    for (int i = 0; i < kColorRoleCount; ++i) {
        const auto role = static_cast<ColorRole>(i);
        // The second selector is for widgets that are no QLabel, since setTextColorRole takes any
        // QWidget.
        s += QStringLiteral("QLabel[kvColor=\"%1\"],*[kvColor=\"%1\"]{color:%2;}")
                 .arg(roleName(role), c(role));
    }
    return s;
}

void setButtonVariant(QPushButton* button, ButtonVariant variant) {
    // Indexed by the value of ButtonVariant, so the order must follow that enum, and the strings
    // must match the kvVariant selectors above.
    static const char* const kNames[] = {"filled", "outlined", "text", "tonal"};
    button->setProperty("kvVariant", QString::fromLatin1(kNames[static_cast<int>(variant)]));
    button->setCursor(Qt::PointingHandCursor);
    repolish(button);
}

void applyTextStyle(QLabel* label, TextRole role) {
    label->setProperty("kvText", textRoleName(role));
    // The font is taken from the theme at the time of the call, so a later theme's font needs
    // another call.
    label->setFont(currentTheme().textStyle(role).font());
    repolish(label);
}

void setTextColorRole(QWidget* widget, ColorRole role) {
    // Wins over the colour of applyTextStyle whichever is called first, because the order of the
    // rules in the sheet decides, not the order of the calls.
    widget->setProperty("kvColor", roleName(role));
    repolish(widget);
}

}  // namespace kv
