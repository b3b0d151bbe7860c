#pragma once

#include <QWidget>
#include <functional>

#include "app/gates/nav_bar_base.h"

// The shells' navigation beside the tab on wider windows, painted: a rail of destinations
// (icon above label, labels always shown) from 600 logical pixels, and from 1240 a panel
// 200 wide in the theme's card colour with an empty header area above one row per tab.
// A click on an entry calls the on-select action with its index; the pointer and the keyboard
// (up and down) are shown as NavBarBase shows them.
class SideNavigation : public NavBarBase {
    Q_OBJECT
public:
    enum class Kind { rail, panel };
    static constexpr int kRailWidth = 80;
    static constexpr int kPanelWidth = 200;
    static constexpr int kPanelHeader = 64;

    SideNavigation(Kind kind, int selectedIndex, NavItems items, std::function<void(int)> onSelect,
                   QWidget* parent = nullptr);

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] int selectedIndex() const { return selected(); }
    void setSelectedIndex(int index) { setSelected(index); }
    [[nodiscard]] QRect entryRect(int index) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
};
