/*
 * Keeps a stack of routes and decides which of them show. Pushing, popping and removing share two
 * halves: insertTop() and detachRoute() edit the stack, then a single settle() shows or covers the
 * routes, moves the focus and emits routesChanged. The push variants take hold of the route's
 * completion and give back a task that waits on it. The stack holds QPointers, so an entry may
 * turn null between changes until settle() drops it.
 */
#include "toolkit/ui/navigation/navigator.h"

#include <QResizeEvent>
#include <algorithm>

#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/navigation/page_route.h"

namespace kv {

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("kvNavigator"));
}

Navigator::~Navigator() {
    // Overlay routes live in the window's overlay stack, not among our children.
    for (auto& route : stack_) {
        if (!route) continue;
        route->markRemoved({});
        // Routes that are children of this widget are deleted with it; only those parented
        // elsewhere need deleting here.
        if (route->parent() != this) delete route.data();
    }
}

Navigator* Navigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<const Route*>(w)) return route->navigator();
        // Reached when the walk starts at a navigator, or at a child of one that is in no route.
        if (auto* nav = qobject_cast<const Navigator*>(w)) return const_cast<Navigator*>(nav);
    }
    return nullptr;
}

Navigator* Navigator::rootOf(const QWidget* widget) {
    Navigator* found = of(widget);
    while (found) {
        // The search restarts from the parent, because of(found) would answer `found` itself and
        // the loop would not end.
        Navigator* outer = found->parentWidget() ? of(found->parentWidget()) : nullptr;
        if (!outer) break;
        found = outer;
    }
    return found;
}

void Navigator::setInitialRoute(const QString& name) {
    if (!stack_.empty()) return;
    if (auto route = routeFor(RouteSettings{name, {}})) {
        detach(QStringLiteral("initial route"), push(std::move(route)));
    }
}

std::unique_ptr<Route> Navigator::routeFor(const RouteSettings& settings) const {
    if (const ScreenBuilder* builder = table_.find(settings.name)) {
        return std::make_unique<PageRoute>(*builder, settings);
    }
    if (generator_) {
        if (auto route = generator_(settings)) return route;
    }
    log(QStringLiteral("Navigator: no route for \"%1\"").arg(settings.name));
    return nullptr;
}

QCoro::Task<QVariant> Navigator::push(std::unique_ptr<Route> route) {
    if (!route) return detail::completedRouteResult();
    Route* previous = currentRoute();
    if (previous) {
        // Has to happen before settle() moves the focus to the new route.
        previous->rememberFocus();
    }
    // Taken before the move below, which leaves `route` empty.
    auto completion = route->completion_;
    insertTop(std::move(route));
    if (previous) emit previous->covered();
    settle(previous);
    return detail::awaitRouteResult(std::move(completion));
}

QCoro::Task<QVariant> Navigator::pushNamed(const QString& name, const QVariant& arguments) {
    return push(routeFor(RouteSettings{name, arguments}));
}

QCoro::Task<QVariant> Navigator::pushReplacement(std::unique_ptr<Route> route,
                                                 const QVariant& result) {
    if (!route) return detail::completedRouteResult();
    Route* previous = currentRoute();
    auto completion = route->completion_;
    // The new route goes in before the old one leaves, and settle() runs once after both, so the
    // route beneath is not uncovered in between.
    insertTop(std::move(route));
    if (previous) detachRoute(previous, result);
    settle(previous);
    return detail::awaitRouteResult(std::move(completion));
}

QCoro::Task<QVariant> Navigator::pushReplacementNamed(const QString& name,
                                                      const QVariant& arguments,
                                                      const QVariant& result) {
    return pushReplacement(routeFor(RouteSettings{name, arguments}), result);
}

QCoro::Task<QVariant> Navigator::pushAndRemoveUntil(std::unique_ptr<Route> route,
                                                    const RoutePredicate& predicate) {
    if (!route) return detail::completedRouteResult();
    Route* previous = currentRoute();
    auto completion = route->completion_;
    Route* pushed = insertTop(std::move(route));
    // Walk down from just below the new route; stop at the first route the predicate keeps.
    while (stack_.size() > 1) {
        Route* below = stack_[stack_.size() - 2];
        if (!below || predicate(*below)) break;
        detachRoute(below, {});
    }
    // The old top is covered only if the predicate kept it. Its pointer can still be read after a
    // removal, as detachRoute() defers the deletion.
    if (previous && previous->isActive() && previous != pushed) emit previous->covered();
    settle(previous);
    return detail::awaitRouteResult(std::move(completion));
}

QCoro::Task<QVariant> Navigator::pushNamedAndRemoveUntil(const QString& name,
                                                         const RoutePredicate& predicate,
                                                         const QVariant& arguments) {
    return pushAndRemoveUntil(routeFor(RouteSettings{name, arguments}), predicate);
}

bool Navigator::pop(const QVariant& result) {
    if (!canPop()) return false;
    Route* top = currentRoute();
    detachRoute(top, result);
    settle(top);
    return true;
}

QCoro::Task<bool> Navigator::maybePop(const QVariant& result) {
    QPointer<Navigator> self(this);
    QPointer<Route> top = currentRoute();
    if (!top || !canPop()) co_return false;
    const bool agreed = co_await top->willPop();
    // Anything may have happened during the wait: the navigator or the route may be gone, or
    // another route may be on top, which must not be popped in its place.
    if (!self || !top || !top->isCurrent() || !agreed) co_return false;
    co_return self->pop(result);
}

void Navigator::popUntil(const RoutePredicate& predicate) {
    Route* top = currentRoute();
    bool changed = false;
    while (canPop()) {
        Route* current = currentRoute();
        if (predicate(*current)) break;
        detachRoute(current, {});
        changed = true;
    }
    // One settle() for the whole run: going from A, B, C, D back to B, only B gets the focus and
    // becameTop, not C on the way.
    if (changed) settle(top);
}

void Navigator::removeRoute(Route* route, const QVariant& result) {
    if (!route || route->navigator() != this) return;
    Route* top = currentRoute();
    detachRoute(route, result);
    settle(top);
}

QList<Route*> Navigator::routes() const {
    QList<Route*> list;
    for (const auto& route : stack_) {
        if (route) list.append(route.data());
    }
    return list;
}

Route* Navigator::currentRoute() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if (*it) return it->data();
    }
    return nullptr;
}

RoutePredicate Navigator::noRoute() {
    return [](const Route&) { return false; };
}

RoutePredicate Navigator::withName(const QString& name) {
    return [name](const Route& route) { return route.settings().name == name; };
}

RoutePredicate Navigator::isFirstRoute() {
    return [](const Route& route) { return route.isFirst(); };
}

void Navigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const auto& route : stack_) {
        // Overlay routes have another parent and are not sized to this widget.
        if (route && route->parent() == this) route->setGeometry(rect());
    }
}

Route* Navigator::insertTop(std::unique_ptr<Route> route) {
    Route* raw = route.release();
    // On the stack before attach() runs, so the route is already listed while it is being
    // installed.
    stack_.emplace_back(raw);
    justPushed_ = raw;
    raw->attach(*this);
    // A route whose install put it nowhere still belongs to us.
    if (!raw->parent()) raw->setParent(this);
    return raw;
}

void Navigator::detachRoute(Route* route, const QVariant& result) {
    auto it = std::find(stack_.begin(), stack_.end(), route);
    if (it == stack_.end()) return;
    // Off the stack before the removed signal, so a handler that calls back into the navigator no
    // longer finds this route there.
    stack_.erase(it);
    route->markRemoved(result);
    emit route->removed();
    route->deleteLater();
}

void Navigator::settle(Route* previousTop) {
    // The loops below dereference each entry, so the null ones must go first.
    stack_.erase(std::remove(stack_.begin(), stack_.end(), nullptr), stack_.end());
    // Everything from the topmost page upwards shows; what lies below it is covered.
    std::size_t firstShown = 0;
    // For page A, page B and a dialog this stops at B: A is covered, B and the dialog show. If no
    // route is opaque, firstShown stays 0 and all of them show.
    for (std::size_t i = stack_.size(); i-- > 0;) {
        if (stack_[i]->opaque()) {
            firstShown = i;
            break;
        }
    }
    for (std::size_t i = 0; i < stack_.size(); ++i) {
        Route* route = stack_[i];
        const bool shown = i >= firstShown;
        // Raising from the bottom up leaves the widgets stacked in route order.
        if (shown) route->raise();
        route->setShown(shown);
    }
    Route* top = currentRoute();
    // previousTop is only compared, not dereferenced. Removing a route below the top leaves the
    // top as it was, and the focus with it.
    if (top && top != previousTop) {
        top->focusContent();
        // Uncovered, as opposed to freshly pushed.
        if (top != justPushed_) emit top->becameTop();
    }
    justPushed_ = nullptr;
    // Comes last, once visibility is settled: Messenger::followRoutes() reads it to decide which
    // bars may show.
    emit routesChanged();
}

}  // namespace kv
