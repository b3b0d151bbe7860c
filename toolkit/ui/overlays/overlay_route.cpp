/*
 * Takes a modal route from its install to its dismissal. install joins the window's overlay stack,
 * builds the content and has the subclass wrap and place it; setShown lets the stack follow what
 * is visible. Escape and a left click on the barrier go to dismiss, which checks the dismissible
 * flag, and on to requestClose.
 */
#include "toolkit/ui/overlays/overlay_route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "platform/async/async.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/overlay_stack.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

OverlayRoute::OverlayRoute(ScreenBuilder builder, RouteSettings settings)
    : Route(std::move(settings)), builder_(std::move(builder)) {
    setFocusPolicy(Qt::StrongFocus);
}

void OverlayRoute::install(Navigator& navigator) {
    // Comes first: it gives the route its parent and its size, which layoutSurface needs below.
    OverlayStack::forWindow(navigator.window())->addRoute(this);
    std::unique_ptr<QWidget> content = builder_ ? builder_(settings()) : nullptr;
    if (!content) content = std::make_unique<QWidget>();
    // Must come before the move, which leaves `content` null; the ownership goes to buildSurface.
    setContent(content.get());
    surface_ = buildSurface(std::move(content));
    layoutSurface();
}

void OverlayRoute::setShown(bool shown) {
    setVisible(shown);
    if (shown) raise();
    if (auto* stack = qobject_cast<OverlayStack*>(parentWidget())) stack->refresh();
}

void OverlayRoute::focusInside() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus)) return;
    // The focus chain is a ring, so the walk stops at the first widget outside this route or on
    // coming back to it.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w)) break;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void OverlayRoute::dismiss() {
    if (dismissible_) requestClose();
}

void OverlayRoute::requestClose() {
    Navigator* nav = navigator();
    if (!nav) return;
    if (isCurrent()) {
        // maybePop names no route, so a route that is not the current one is removed by pointer
        // instead.
        detach(QStringLiteral("overlay dismissal"), nav->maybePop());
    } else {
        nav->removeRoute(this);
    }
}

void OverlayRoute::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), barrierColor_.resolve());
}

void OverlayRoute::resizeEvent(QResizeEvent* event) {
    Route::resizeEvent(event);
    // The surface is null until install has built it.
    if (surface_) layoutSurface();
}

void OverlayRoute::mousePressEvent(QMouseEvent* event) {
    pressedOnBarrier_ = !surface_ || !surface_->geometry().contains(event->position().toPoint());
    event->accept();
}

void OverlayRoute::mouseReleaseEvent(QMouseEvent* event) {
    const bool onBarrier = !surface_ || !surface_->geometry().contains(event->position().toPoint());
    // Press and release must both hit the barrier, so selecting text in the card and letting go
    // outside it does not dismiss.
    if (pressedOnBarrier_ && onBarrier && event->button() == Qt::LeftButton) {
        // After the event, so the dismissal never deletes anything under its own handler.
        QTimer::singleShot(0, this, [this] { dismiss(); });
    }
    pressedOnBarrier_ = false;
    event->accept();
}

void OverlayRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    Route::keyPressEvent(event);
}

bool OverlayRoute::event(QEvent* event) {
    // Keys must not reach the pages below through shortcuts while a modal route is up.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt send Escape on as a plain key press, for keyPressEvent,
        // instead of firing a shortcut bound to it.
        if (key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return Route::event(event);
}

}  // namespace kv
