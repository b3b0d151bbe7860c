#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/navigation/route_table.h"

namespace kv {

using RoutePredicate = std::function<bool(const Route& route)>;
// Makes a route for a name the table lacks, or null when it has none.
using RouteGenerator = std::function<std::unique_ptr<Route>(const RouteSettings& settings)>;

// A stack of routes. Pages fill this widget; overlay routes show in the window's overlay
// stack above it. Every push gives a task for the pushed route's result: the value it was
// popped with, or an empty QVariant when it was removed otherwise. The task completes on
// the event loop after the route has been deleted. A name that neither the table nor the
// generator knows is logged and changes nothing (its task completes empty at once).
//
// Operations may be called from the handlers of the routes they remove: removed routes are
// hidden at once and deleted later.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator of the route that shows `widget` (for a nested navigator, the innermost).
    // Null when `widget` is in no route or its route was removed.
    [[nodiscard]] static Navigator* of(const QWidget* widget);
    // The outermost navigator above `widget`.
    [[nodiscard]] static Navigator* rootOf(const QWidget* widget);

    void setRouteTable(RouteTable table) { table_ = std::move(table); }
    [[nodiscard]] const RouteTable& routeTable() const { return table_; }
    void setRouteGenerator(RouteGenerator generator) { generator_ = std::move(generator); }

    // Pushes the named route when the stack is empty.
    void setInitialRoute(const QString& name);

    QCoro::Task<QVariant> push(std::unique_ptr<Route> route);
    QCoro::Task<QVariant> pushNamed(const QString& name, const QVariant& arguments = {});
    // Pushes `route` and removes the previous top, which completes with `result`.
    QCoro::Task<QVariant> pushReplacement(std::unique_ptr<Route> route,
                                          const QVariant& result = {});
    QCoro::Task<QVariant> pushReplacementNamed(const QString& name, const QVariant& arguments = {},
                                               const QVariant& result = {});
    // Pushes `route`, then removes the routes below it, top first, until `predicate` holds
    // for one. A predicate that never holds (noRoute()) leaves the new route alone.
    QCoro::Task<QVariant> pushAndRemoveUntil(std::unique_ptr<Route> route,
                                             const RoutePredicate& predicate);
    QCoro::Task<QVariant> pushNamedAndRemoveUntil(const QString& name,
                                                  const RoutePredicate& predicate,
                                                  const QVariant& arguments = {});

    // Pops the top route with `result`. The first route is never popped: answers false then.
    bool pop(const QVariant& result = {});
    [[nodiscard]] bool canPop() const { return stack_.size() > 1; }
    // Asks the top route (Route::setWillPop) and pops it when it agrees. Answers whether a
    // route was popped.
    QCoro::Task<bool> maybePop(const QVariant& result = {});
    // Pops until `predicate` holds for the top route, or only the first is left.
    void popUntil(const RoutePredicate& predicate);
    // Removes `route` wherever it is; it completes with `result`.
    void removeRoute(Route* route, const QVariant& result = {});

    [[nodiscard]] QList<Route*> routes() const;
    [[nodiscard]] Route* currentRoute() const;

    [[nodiscard]] static RoutePredicate noRoute();
    [[nodiscard]] static RoutePredicate withName(const QString& name);
    [[nodiscard]] static RoutePredicate isFirstRoute();

    // The route the table or the generator makes for `settings`, or null (logged).
    [[nodiscard]] std::unique_ptr<Route> routeFor(const RouteSettings& settings) const;

signals:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Route* insertTop(std::unique_ptr<Route> route);
    void detachRoute(Route* route, const QVariant& result);
    void settle(Route* previousTop);

    RouteTable table_;
    RouteGenerator generator_;
    std::vector<QPointer<Route>> stack_;
    QPointer<Route> justPushed_;
};

}  // namespace kv
