/*
 * Sizes and paints two kinds of chip from a shared ChipStyle. chipSize and the paint methods use
 * the same paddings, icon size and gap, so a change to one must be matched in the other or labels
 * get cut off. paintChip draws the body and border, then each class adds its label and icon on
 * top. FilterChip relies on the button's checked state, while InputChip handles its remove area
 * and keys before the base class sees them.
 */
#include "toolkit/ui/controls/chips.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

namespace {

// With the default style, a 40 px label and one icon the width is 12 * 2 + 40 + 16 + 6 = 86.
QSize chipSize(const ChipStyle& style, const QString& label, bool leadingIcon, bool trailingIcon) {
    const QFontMetrics metrics(style.text.font());
    int width = style.paddingH * 2 + metrics.horizontalAdvance(label);
    if (leadingIcon) width += style.iconSize + style.gap;
    if (trailingIcon) width += style.iconSize + style.gap;
    const int height = std::max(metrics.height(), style.iconSize) + style.paddingV * 2;
    return {width, height};
}

void paintChip(QPainter& painter, const QRectF& rect, const ChipStyle& style, bool selected,
               bool focused, const Theme& theme) {
    QPainterPath path;
    // Half a pixel inward, so that a 1 px pen centred on the path covers whole pixels inside the
    // widget.
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // Capped at half the height, where the ends become half circles: a 32 px high chip has a 31 px
    // path, so the default radius of 16 becomes 15.5.
    const qreal radius = std::min(style.radius, r.height() / 2);
    path.addRoundedRect(r, radius, radius);
    painter.fillPath(path, (selected ? style.selectedBackground : style.background).resolve(theme));
    // Focus borrows the selected border colour even on an unselected chip, and the thicker pen
    // tells the two states apart.
    painter.setPen(QPen((selected || focused ? style.selectedBorder : style.border).resolve(theme),
                        focused ? 2.0 : 1.0));
    painter.drawPath(path);
}

}  // namespace

FilterChip::FilterChip(const QString& label, const ChipStyle& style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The check mark changes the width.
    connect(this, &QAbstractButton::toggled, this, [this] { updateGeometry(); });
}

QSize FilterChip::sizeHint() const {
    // Must test the same condition as paintEvent, which shifts the label right by the check mark
    // and gap.
    return chipSize(style_, text(), style_.showCheckmark && isChecked(), false);
}

void FilterChip::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.38);
    paintChip(painter, rect(), style_, isChecked(), hasFocus(), theme);
    qreal x = style_.paddingH;
    const ColorRef& labelColor = isChecked() ? style_.selectedLabel : style_.label;
    if (style_.showCheckmark && isChecked()) {
        paintIcon(painter,
                  QRectF(x, (height() - style_.iconSize) / 2.0, style_.iconSize, style_.iconSize),
                  QStringLiteral("check"), labelColor.resolve(theme));
        x += style_.iconSize + style_.gap;
    }
    painter.setFont(style_.text.font());
    painter.setPen(labelColor.resolve(theme));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

InputChip::InputChip(const QString& label, const ChipStyle& style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize InputChip::sizeHint() const {
    return chipSize(style_, text(), false, true);
}

QRect InputChip::removeButtonRect() const {
    const int s = style_.iconSize;
    // Measured from the right edge, so the button stays at the end if the chip is given another
    // width.
    return QRect(width() - style_.paddingH - s, (height() - s) / 2, s, s);
}

void InputChip::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.38);
    // An input chip has no unselected look; it is painted with the selected colours throughout.
    paintChip(painter, rect(), style_, true, hasFocus(), theme);
    painter.setFont(style_.text.font());
    painter.setPen(style_.selectedLabel.resolve(theme));
    // The label ends one gap before the button. At 86 px wide the button starts at 58, leaving 58
    // - 6 - 12 = 40 px for the text, just what chipSize allowed.
    const QRect remove = removeButtonRect();
    painter.drawText(
        QRectF(style_.paddingH, 0, remove.left() - style_.gap - style_.paddingH, height()),
        Qt::AlignVCenter | Qt::AlignLeft, text());
    paintIcon(painter, remove, QStringLiteral("cancel"), style_.icon.resolve(theme));
}

void InputChip::mouseReleaseEvent(QMouseEvent* event) {
    // The remove button takes a generous margin around its glyph.
    if (event->button() == Qt::LeftButton && isDown() &&
        removeButtonRect().adjusted(-6, -6, 6, 6).contains(event->position().toPoint())) {
        // The base class is skipped on this path, so clicked() is not emitted as well; the pressed
        // state it would have cleared is cleared here.
        setDown(false);
        event->accept();
        emit removeRequested();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void InputChip::keyPressEvent(QKeyEvent* event) {
    // Gives keyboard users the remove action, since the remove button is not a widget and cannot
    // take focus itself.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        emit removeRequested();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace kv
