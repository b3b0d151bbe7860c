/*
 * Handles pointer and keyboard input for a row or column of navigation entries, while entryRect()
 * says where each entry lies. Four indexes are kept apart: the selected entry, the hovered one,
 * the pressed one and the keyboard's cursor, with -1 for no hovered or pressed entry. Clicks and
 * keys both end in select(), which only calls onSelect_; the selection itself changes when
 * setSelected() is called.
 */
#include "app/gates/nav_bar_base.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "toolkit/ui/controls/keyboard_focus.h"
#include "toolkit/ui/theme/theme_manager.h"

NavBarBase::NavBarBase(Qt::Orientation orientation, int selectedIndex, NavItems items,
                       std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent),
      orientation_(orientation),
      selected_(selectedIndex),
      items_(std::move(items)),
      onSelect_(std::move(onSelect)) {
    // Without mouse tracking, move events would arrive only while a button is held, and the hover
    // tint would not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void NavBarBase::setSelected(int index) {
    if (index == selected_) return;
    selected_ = index;
    update();
}

// One entry can have both marks, the 8% tint first and the ring over it. The painter's pen and
// brush are restored, so the caller can go on drawing with its own.
void NavBarBase::paintHighlight(QPainter& painter, int index, const QRectF& area,
                                qreal radius) const {
    const kv::Theme& theme = kv::currentTheme();
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    if (index == hovered_) {
        QColor tint = theme.color(kv::ColorRole::onSurface);
        tint.setAlphaF(0.08);
        painter.fillPath(shape, tint);
    }
    if (showsFocusRing() && index == cursor_) {
        painter.save();
        painter.setPen(QPen(theme.color(kv::ColorRole::primary), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        painter.restore();
    }
}

// Gives -1 for a point between or outside the entries; where two overlap, the first wins.
int NavBarBase::indexAt(const QPoint& point) const {
    for (int i = 0; i < items_.size(); ++i) {
        if (entryRect(i).contains(point)) return i;
    }
    return -1;
}

// Called for every mouse move, so it returns early while the pointer stays on one entry and saves
// the repaint.
void NavBarBase::setHovered(int index) {
    if (index == hovered_) return;
    hovered_ = index;
    setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// Ignores -1, an index past the end and a missing callback, so callers need not check.
void NavBarBase::select(int index) {
    if (index >= 0 && index < items_.size() && onSelect_) onSelect_(index);
}

void NavBarBase::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(indexAt(event->position().toPoint()));
}

void NavBarBase::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(-1);
}

void NavBarBase::mouseMoveEvent(QMouseEvent* event) {
    setHovered(indexAt(event->position().toPoint()));
}

// Another button stores -1, which no release can match, so only the left button can start a tap.
void NavBarBase::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : -1;
    // A click moves the keyboard's cursor, without a ring.
    if (pressed_ >= 0) cursor_ = pressed_;
    keyboardFocus_ = false;
    update();
}

void NavBarBase::mouseReleaseEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().toPoint());
    // A tap must end on the entry where it began: pressing entry 1 and releasing over entry 2
    // selects nothing.
    const bool tapped = event->button() == Qt::LeftButton && index >= 0 && index == pressed_;
    pressed_ = -1;
    if (tapped) select(index);
}

void NavBarBase::keyPressEvent(QKeyEvent* event) {
    const bool horizontal = orientation_ == Qt::Horizontal;
    const int back = horizontal ? Qt::Key_Left : Qt::Key_Up;
    const int forward = horizontal ? Qt::Key_Right : Qt::Key_Down;
    const int key = event->key();
    if (key == back || key == forward) {
        const int step = key == forward ? 1 : -1;
        // Stops at the ends instead of wrapping: with four entries, forward from 3 stays at 3.
        // Moving the cursor selects nothing until Enter or Space is pressed.
        cursor_ = std::clamp(cursor_ + step, 0, int(items_.size()) - 1);
        keyboardFocus_ = true;
        update();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        // A held key selects once; its repeats are swallowed here and do not reach the parent.
        if (!event->isAutoRepeat()) select(cursor_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void NavBarBase::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    keyboardFocus_ = kv::isKeyboardFocus(event->reason());
    // Keyboard focus starts at the selected entry. A selection of -1 starts at 0, and the inner
    // max keeps the range valid for a bar without entries.
    if (keyboardFocus_) cursor_ = std::clamp(selected_, 0, std::max(0, int(items_.size()) - 1));
    update();
}

void NavBarBase::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    keyboardFocus_ = false;
    update();
}
