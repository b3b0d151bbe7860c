/*
 * Picks a layout for the current size, builds it and places it. Being shown, being resized and a
 * resize of the window all lead to relayout(), which applies choose(), swaps the child if the kind
 * changed, then has place() set its geometry. The filter on the top-level window is moved when a
 * show event finds this widget in another window.
 */
#include "app/core/layout/responsive_layout.h"

#include <QEvent>
#include <QResizeEvent>

#include "app/core/layout/dimens.h"

ResponsiveLayout::ResponsiveLayout(Layouts layouts, QWidget* parent)
    : QWidget(parent), layouts_(std::move(layouts)) {
    Q_ASSERT(layouts_.mobile);
}

ResponsiveLayout::~ResponsiveLayout() {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

ResponsiveLayout::Choice ResponsiveLayout::choose(int width, const QSize& window, bool isTV,
                                                  bool hasTablet, bool hasDesktop, bool hasTV) {
    if (isTV && hasTV) return {Kind::tv, false};
    const bool landscape = window.width() > window.height();
    // With tablet and desktop layouts given, a width of 800 in a 1000 x 700 window picks desktop;
    // in a 900 x 1000 window it picks tablet, not limited.
    if (width >= kMaxWidth || (width >= 780 && landscape)) {
        return {hasDesktop ? Kind::desktop : (hasTablet ? Kind::tablet : Kind::mobile), true};
    }
    if (width >= 600) return {hasTablet ? Kind::tablet : Kind::mobile, false};
    return {Kind::mobile, false};
}

void ResponsiveLayout::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's orientation counts too, and it can change without this widget resizing.
    if (window() != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        // When this widget is itself the window, resizeEvent() already covers it.
        if (watchedWindow_ != this) watchedWindow_->installEventFilter(this);
    }
    relayout();
}

bool ResponsiveLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) relayout();
    return QWidget::eventFilter(watched, event);
}

void ResponsiveLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ResponsiveLayout::relayout() {
    const Choice next = choose(width(), window()->size(), Dimens::isTV(this), bool(layouts_.tablet),
                               bool(layouts_.desktop), bool(layouts_.tv));
    const Builder& builder = next.kind == Kind::tv        ? layouts_.tv
                             : next.kind == Kind::desktop ? layouts_.desktop
                             : next.kind == Kind::tablet  ? layouts_.tablet
                                                          : layouts_.mobile;
    if (!current_ || next.kind != choice_.kind) {
        // The old layout is destroyed before the builder runs, so the two never exist together. If
        // the builder returns null, current_ stays empty and the next relayout() calls a builder
        // again, even for the same kind.
        current_.reset();
        current_ = builder();
        if (current_) {
            current_->setParent(this);
            current_->show();
        }
    }
    choice_ = next;
    place();
}

void ResponsiveLayout::place() {
    if (!current_) return;
    QRect area = rect();
    if (choice_.limited && area.width() > kMaxWidth) {
        // At 1500 wide the child starts at x = 150 and is 1200 wide.
        area = QRect((area.width() - kMaxWidth) / 2, 0, kMaxWidth, area.height());
    }
    current_->setGeometry(area);
}

QSize ResponsiveLayout::sizeHint() const {
    return current_ ? current_->sizeHint() : QWidget::sizeHint();
}

QSize ResponsiveLayout::minimumSizeHint() const {
    return current_ ? current_->minimumSizeHint() : QWidget::minimumSizeHint();
}
