#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/gates/nav_item.h"

class NewStyledAppBottomNav;
class SideNavigation;
class TVSidebarLayout;

// What the role shells share: one selected tab (the first at start), only its screen in the
// view tree, and the navigation around it chosen from the window's width on every resize:
// the TV side bar on a TV, the side panel from 1240 logical pixels, the navigation rail
// from 600, the bottom bar below. Selecting a tab builds its screen anew and destroys the
// previous one; a change of layout keeps the screen and the selected tab.
class TabShell : public QWidget {
    Q_OBJECT
public:
    enum class Layout { tv, large, medium, small };
    struct Tab {
        NavItem item;
        std::function<std::unique_ptr<QWidget>()> build;
    };
    struct Rules {
        bool hasTVLayout = true;
        // Off: the bottom bar at every width.
        bool followsWidth = true;
    };
    static constexpr int kMediumFrom = 600;
    static constexpr int kLargeFrom = 1240;

    TabShell(QList<Tab> tabs, Rules rules, QWidget* parent = nullptr);
    ~TabShell() override;

    [[nodiscard]] static Layout chooseLayout(int windowWidth, bool isTV, Rules rules);

    [[nodiscard]] int selectedIndex() const { return selected_; }
    void selectTab(int index);
    [[nodiscard]] Layout layoutKind() const { return layout_; }
    [[nodiscard]] QWidget* currentScreen() const { return screen_; }
    [[nodiscard]] NavItems items() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout(bool force);
    void buildFrame(Layout layout);
    void placeScreen();

    QList<Tab> tabs_;
    Rules rules_;
    int selected_ = 0;
    Layout layout_ = Layout::small;
    // The slot the selected tab's screen lives in; moved from frame to frame.
    QWidget* body_;
    QPointer<QWidget> screen_;
    QPointer<QWidget> frame_;
    QPointer<NewStyledAppBottomNav> bottomNav_;
    QPointer<SideNavigation> sideNav_;
    QPointer<TVSidebarLayout> sidebar_;
};
