#pragma once

#include <QCoroTask>
#include <QVariant>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace kv::detail {

// The result of a pushed route, shared between the route and the task that awaits it, so
// that neither outlives the other's memory. Completes once; later calls are ignored.
class RouteCompletion {
public:
    void complete(const QVariant& value) {
        if (value_) return;
        value_ = value;
        // A resumed waiter may drop the last owner of this state: touch no member after.
        auto waiters = std::move(waiters_);
        waiters_.clear();
        for (auto handle : waiters) handle.resume();
    }
    [[nodiscard]] bool done() const { return value_.has_value(); }
    [[nodiscard]] QVariant value() const { return value_.value_or(QVariant()); }
    void addWaiter(std::coroutine_handle<> handle) { waiters_.push_back(handle); }

private:
    std::optional<QVariant> value_;
    std::vector<std::coroutine_handle<>> waiters_;
};

// Holds a plain pointer: the coroutine below keeps the state alive, and an awaiter with
// owning members in a co_await temporary is destroyed twice by GCC 12.
struct RouteResultAwaiter {
    RouteCompletion* state;
    bool await_ready() const noexcept { return state->done(); }
    void await_suspend(std::coroutine_handle<> handle) { state->addWaiter(handle); }
    QVariant await_resume() const { return state->value(); }
};

inline QCoro::Task<QVariant> awaitRouteResult(std::shared_ptr<RouteCompletion> state) {
    RouteResultAwaiter awaiter{state.get()};
    QVariant value = co_await awaiter;
    co_return value;
}

// A task that has its (empty) result already.
inline QCoro::Task<QVariant> completedRouteResult(QVariant value = {}) {
    auto state = std::make_shared<RouteCompletion>();
    state->complete(value);
    return awaitRouteResult(std::move(state));
}

}  // namespace kv::detail
