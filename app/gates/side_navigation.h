#pragma once

#include <QWidget>
#include <functional>

#include "app/gates/nav_item.h"

// The shells' navigation beside the tab on wider windows, painted: a rail of destinations
// (icon above label, labels always shown) from 600 logical pixels, and from 1240 a panel
// 200 wide in the theme's card colour with an empty header area above one row per tab.
// A click on an entry calls the on-select action with its index.
class SideNavigation : public QWidget {
    Q_OBJECT
public:
    enum class Kind { rail, panel };
    static constexpr int kRailWidth = 80;
    static constexpr int kPanelWidth = 200;
    static constexpr int kPanelHeader = 64;

    SideNavigation(Kind kind, int selectedIndex, NavItems items, std::function<void(int)> onSelect,
                   QWidget* parent = nullptr);

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    [[nodiscard]] QRect entryRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Kind kind_;
    int selected_;
    NavItems items_;
    std::function<void(int)> onSelect_;
};
