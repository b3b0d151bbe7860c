/*
 * Holds a window's overlay routes in a child widget that covers the window. addRoute takes a route
 * in as a child, and refresh, which a route calls when its shown state is set, decides whether the
 * stack is visible, raised or finished. An event filter keeps stack and routes at the window's
 * size, and a focusChanged connection brings straying focus back to the top shown route.
 */
#include "toolkit/ui/overlays/overlay_stack.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "toolkit/ui/overlays/overlay_route.h"
#include "toolkit/ui/overlays/window_layers.h"

namespace kv {

namespace {
const QString kObjectName = QStringLiteral("kvOverlayStack");
}

OverlayStack* OverlayStack::find(const QWidget* window) {
    if (!window) return nullptr;
    for (auto* stack :
         window->findChildren<OverlayStack*>(kObjectName, Qt::FindDirectChildrenOnly)) {
        // A finished stack stays a child of the window until deleteLater has run; skipping it
        // gives a route pushed in between a new stack.
        if (!stack->closing_) return stack;
    }
    return nullptr;
}

OverlayStack* OverlayStack::forWindow(QWidget* window) {
    if (OverlayStack* stack = find(window)) return stack;
    return new OverlayStack(window);
}

OverlayStack::OverlayStack(QWidget* window) : QWidget(window), window_(window) {
    setObjectName(kObjectName);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget*, QWidget* now) { keepFocusInside(now); });
    hide();
}

OverlayStack::~OverlayStack() {
    // QObject would disconnect only after QWidget has deleted the children, and a focused
    // child passes the focus on while it goes, into a stack whose members are gone.
    disconnect(focusConnection_);
    closing_ = true;
    if (window_) window_->removeEventFilter(this);
}

void OverlayStack::addRoute(OverlayRoute* route) {
    route->setParent(this);
    route->setGeometry(rect());
}

OverlayRoute* OverlayStack::topShownRoute() const {
    OverlayRoute* top = nullptr;
    // Children are listed in stacking order, bottom first.
    for (QObject* child : children()) {
        auto* route = qobject_cast<OverlayRoute*>(child);
        if (route && route->isActive() && !route->isHidden()) top = route;
    }
    return top;
}

void OverlayStack::refresh() {
    bool anyActive = false;
    bool anyShown = false;
    for (auto* route : findChildren<OverlayRoute*>(Qt::FindDirectChildrenOnly)) {
        if (!route->isActive()) continue;
        anyActive = true;
        // isHidden() reads the route's own flag. isVisible() would be false for every route while
        // the stack is hidden, and the stack would never show.
        anyShown = anyShown || !route->isHidden();
    }
    if (!anyActive) {
        hide();
        closing_ = true;
        deleteLater();
        return;
    }
    setVisible(anyShown);
    if (anyShown) {
        // The stack goes above its siblings first, then the top layers above the stack; the other
        // way round it would cover them.
        raise();
        raiseTopLayers(window_);
    }
}

bool OverlayStack::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) {
        setGeometry(window_->rect());
        for (auto* route : findChildren<OverlayRoute*>(Qt::FindDirectChildrenOnly)) {
            route->setGeometry(rect());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayStack::keepFocusInside(QWidget* now) {
    // Focus that moves to another window, or to nothing, is left alone.
    if (!now || closing_ || !isVisible() || now->window() != window_) return;
    OverlayRoute* top = topShownRoute();
    if (!top || top == now || top->isAncestorOf(now) || isTopLayer(now)) return;
    // After the focus change has finished, not inside it.
    QTimer::singleShot(0, top, [route = QPointer<OverlayRoute>(top)] {
        // The route may have been deleted, deactivated or hidden before the timer fires.
        if (route && route->isActive() && route->isVisible()) route->focusInside();
    });
}

}  // namespace kv
