#pragma once

#include <QWidget>
#include <functional>

#include "app/gates/nav_item.h"

class QPainter;

// What the painted navigation bars share: their entries, the selected one, the action, and
// the pointer and keyboard around them. The pointer's entry gets a faint tint; the bar is one
// focus stop, the arrow keys of its direction move a cursor over the entries, Return, Enter
// or Space select the cursor's entry, and a ring marks the cursor while the focus came from
// the keyboard. A subclass places the entries and paints them.
class NavBarBase : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] const NavItems& items() const { return items_; }
    [[nodiscard]] int hoveredIndex() const { return hovered_; }
    // The entry the keyboard is on; -1 unless the bar has the focus.
    [[nodiscard]] int keyboardIndex() const { return hasFocus() ? cursor_ : -1; }
    [[nodiscard]] bool showsFocusRing() const { return hasFocus() && keyboardFocus_; }
    // The area of entry `index` in this widget's coordinates.
    [[nodiscard]] virtual QRect entryRect(int index) const = 0;

protected:
    NavBarBase(Qt::Orientation orientation, int selectedIndex, NavItems items,
               std::function<void(int)> onSelect, QWidget* parent);

    [[nodiscard]] int selected() const { return selected_; }
    void setSelected(int index);
    // The tint under the pointer and the keyboard ring, for entry `index`, inside `area`.
    void paintHighlight(QPainter& painter, int index, const QRectF& area, qreal radius) const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    [[nodiscard]] int indexAt(const QPoint& point) const;
    void setHovered(int index);
    // The action may rebuild the shell and delete this bar: nothing may run after it.
    void select(int index);

    Qt::Orientation orientation_;
    int selected_;
    NavItems items_;
    std::function<void(int)> onSelect_;
    int hovered_ = -1;
    int pressed_ = -1;
    int cursor_ = 0;
    bool keyboardFocus_ = false;
};
