/*
 * Keeps one tab's screen in body_ and swaps two things independently: placeScreen replaces the
 * screen inside body_, while buildFrame replaces the frame around it and moves body_ across. A
 * bar's select callback leads to selectTab, which builds the new screen and then updates whichever
 * bar exists. Resize and show events lead to relayout, which then rebuilds only on a change of
 * layout. What is replaced is detached at once and deleted later, since the call may come from a
 * widget inside it.
 */
#include "app/gates/tab_shell.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/core/layout/dimens.h"
#include "app/gates/new_styled_app_bottom_nav.h"
#include "app/gates/side_navigation.h"
#include "app/gates/tv_sidebar_layout.h"

namespace {

QWidget* verticalDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(1);
    return line;
}

}  // namespace

TabShell::TabShell(QList<Tab> tabs, Rules rules, QWidget* parent)
    : QWidget(parent), tabs_(std::move(tabs)), rules_(rules), body_(new QWidget(this)) {
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    placeScreen();
    relayout(true);
}

TabShell::~TabShell() = default;

// The order of the tests decides: followsWidth off wins even on a TV, and a TV without a TV layout
// falls through to the widths. 599 gives small, 600 and 1239 medium, 1240 large.
TabShell::Layout TabShell::chooseLayout(int windowWidth, bool isTV, Rules rules) {
    if (!rules.followsWidth) return Layout::small;
    if (isTV && rules.hasTVLayout) return Layout::tv;
    if (windowWidth >= kLargeFrom) return Layout::large;
    if (windowWidth >= kMediumFrom) return Layout::medium;
    return Layout::small;
}

NavItems TabShell::items() const {
    NavItems list;
    for (const Tab& tab : tabs_) list.append(tab.item);
    return list;
}

void TabShell::selectTab(int index) {
    if (index < 0 || index >= tabs_.size() || index == selected_) return;
    // Set before placeScreen, which builds tabs_[selected_]. Of the three bars below at most one
    // is set.
    selected_ = index;
    placeScreen();
    if (bottomNav_) bottomNav_->setCurrentIndex(index);
    if (sideNav_) sideNav_->setSelectedIndex(index);
    if (sidebar_) sidebar_->setSelectedIndex(index);
}

void TabShell::placeScreen() {
    // The tab left is destroyed; its screen is built anew when the tab is chosen again.
    if (screen_) {
        // Out of the tree at once; deleted once the event that led here is done with it.
        screen_->hide();
        screen_->setParent(nullptr);
        screen_->deleteLater();
    }
    // With no tabs, or a build that returns null, an empty widget fills the slot.
    std::unique_ptr<QWidget> screen = tabs_.isEmpty() ? nullptr : tabs_[selected_].build();
    if (!screen) screen = std::make_unique<QWidget>();
    screen_ = screen.get();
    body_->layout()->addWidget(screen.release());
}

void TabShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout(false);
}

void TabShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    relayout(false);
}

void TabShell::relayout(bool force) {
    // Measures the top-level window, not the shell. showEvent checks again because the shell may
    // have been put into another window since it was built.
    const Layout wanted = chooseLayout(window()->width(), Dimens::isTV(this), rules_);
    if (!force && wanted == layout_ && frame_) return;
    layout_ = wanted;
    buildFrame(wanted);
}

void TabShell::buildFrame(Layout layout) {
    // The body moves to the new frame; the old frame goes once the event that led here has
    // finished with it.
    body_->setParent(this);
    if (frame_) {
        frame_->hide();
        frame_->setParent(nullptr);
        frame_->deleteLater();
    }
    // The old bars live until the deferred delete, so these pointers would not clear by themselves
    // in time and selectTab could still reach them.
    bottomNav_ = nullptr;
    sideNav_ = nullptr;
    sidebar_ = nullptr;
    const auto onSelect = [this](int index) { selectTab(index); };
    std::unique_ptr<QWidget> frame;
    if (layout == Layout::tv) {
        // Passes ownership into the sidebar, which becomes the body's parent; body_ stays as a
        // plain pointer to it.
        std::unique_ptr<QWidget> body(body_);
        auto sidebar =
            std::make_unique<TVSidebarLayout>(selected_, items(), onSelect, std::move(body));
        sidebar_ = sidebar.get();
        frame = std::move(sidebar);
    } else {
        frame = std::make_unique<QWidget>();
        if (layout == Layout::small) {
            auto* column = new QVBoxLayout(frame.get());
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            column->addWidget(body_, 1);
            bottomNav_ = new NewStyledAppBottomNav(selected_, items(), onSelect, frame.get());
            column->addWidget(bottomNav_);
        } else {
            auto* row = new QHBoxLayout(frame.get());
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
            const auto kind =
                layout == Layout::large ? SideNavigation::Kind::panel : SideNavigation::Kind::rail;
            sideNav_ = new SideNavigation(kind, selected_, items(), onSelect, frame.get());
            row->addWidget(sideNav_);
            row->addWidget(verticalDivider(frame.get()));
            row->addWidget(body_, 1);
        }
    }
    // Qt hides a widget when its parent changes, so the moved body must be shown again.
    body_->show();
    frame_ = frame.get();
    this->layout()->addWidget(frame.release());
}
