#pragma once

#include <QWidget>
#include <functional>

#include "app/gates/nav_bar_base.h"

// The shells' bottom bar: one item per entry spread evenly over the full width, 75 high,
// the icon above the label, in the selected colour for the current index. A tap anywhere on
// an item calls the on-tap action with its index; there is no splash. The pointer and the
// keyboard (left and right) are shown as NavBarBase shows them. Holds no state of its own:
// the shell passes the current index.
class NewStyledAppBottomNav : public NavBarBase {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 75;
    static constexpr int kIconSize = 26;
    static constexpr qreal kLabelSize = 12;

    NewStyledAppBottomNav(int currentIndex, NavItems items, std::function<void(int)> onTap,
                          QWidget* parent = nullptr);

    [[nodiscard]] int currentIndex() const { return selected(); }
    void setCurrentIndex(int index) { setSelected(index); }
    // The area of item `index` in this widget's coordinates.
    [[nodiscard]] QRect itemRect(int index) const;
    [[nodiscard]] QRect entryRect(int index) const override { return itemRect(index); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
