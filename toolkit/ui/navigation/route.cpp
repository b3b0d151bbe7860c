/*
 * Follows a route from attach() through markRemoved() to destruction, and looks after its keyboard
 * focus meanwhile. Removal stores the result and hides the route; the destructor then queues the
 * completion that hands this result to whoever awaits it. rememberFocus() and focusContent() form
 * a pair: one saves the focused descendant, the other restores it.
 */
#include "toolkit/ui/navigation/route.h"

#include <QApplication>
#include <QCoreApplication>

#include "toolkit/ui/navigation/navigator.h"

namespace kv {

Route::Route(RouteSettings settings)
    : settings_(std::move(settings)), completion_(std::make_shared<detail::RouteCompletion>()) {
    hide();
}

Route::~Route() {
    // Completes after this frame of destruction, so that the awaiting coroutine never runs
    // inside a destructor and a deleted content's guards already read null.
    if (!completion_->done()) {
        // The lambda owns a share of the completion and a copy of the result, because the route's
        // members are gone when it runs.
        if (auto* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [completion = completion_, value = result_] { completion->complete(value); },
                Qt::QueuedConnection);
        }
    }
}

Navigator* Route::navigator() const {
    return isActive() ? navigator_.data() : nullptr;
}

bool Route::isCurrent() const {
    Navigator* nav = navigator();
    return nav && nav->currentRoute() == this;
}

bool Route::isFirst() const {
    Navigator* nav = navigator();
    return nav && !nav->routes().isEmpty() && nav->routes().first() == this;
}

QCoro::Task<bool> Route::willPop() {
    if (!willPop_) co_return true;
    // The copy lives in the coroutine's frame, so the hook's captures stay valid across suspension
    // even if the hook is replaced or the route is deleted.
    auto hook = willPop_;
    co_return co_await hook();
}

Route* Route::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<const Route*>(w)) return const_cast<Route*>(route);
    }
    return nullptr;
}

void Route::attach(Navigator& navigator) {
    navigator_ = &navigator;
    // Set before install(), so that navigator() already answers while the content is being built.
    state_ = State::active;
    install(navigator);
}

void Route::markRemoved(const QVariant& result) {
    state_ = State::removed;
    result_ = result;
    setShown(false);
}

void Route::rememberFocus() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus)) savedFocus_ = focus;
}

void Route::focusContent() {
    if (savedFocus_ && savedFocus_->isVisible()) {
        savedFocus_->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus)) return;
    // Leave focus alone when it is outside every route (a host widget, another window).
    if (focus && !Route::of(focus)) return;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        // The focus chain is a ring through the whole window; the first widget outside this route
        // ends the search.
        if (!isAncestorOf(w)) break;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace kv
