#pragma once

#include <QWidget>
#include <functional>

#include "app/gates/nav_item.h"

// The shells' bottom bar: one item per entry spread evenly over the full width, 75 high,
// the icon above the label, in the selected colour for the current index. A tap anywhere on
// an item calls the on-tap action with its index; there is no splash or highlight. Holds no
// state of its own: the shell passes the current index.
class NewStyledAppBottomNav : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 75;
    static constexpr int kIconSize = 26;
    static constexpr qreal kLabelSize = 12;

    NewStyledAppBottomNav(int currentIndex, NavItems items, std::function<void(int)> onTap,
                          QWidget* parent = nullptr);

    [[nodiscard]] int currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int index);
    [[nodiscard]] const NavItems& items() const { return items_; }
    // The area of item `index` in this widget's coordinates.
    [[nodiscard]] QRect itemRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] int indexAt(const QPoint& point) const;

    int currentIndex_;
    NavItems items_;
    std::function<void(int)> onTap_;
    int pressed_ = -1;
};
