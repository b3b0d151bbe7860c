#pragma once

// Waiting for the next emission of a signal.
//
// qCoro(sender, &Sender::signal) resumes through a queued connection that it disconnects
// only when the first queued call runs: a signal emitted twice before then posts two calls,
// and the second one runs after the waiting coroutine, and the awaiter inside it, are gone.
// nextEmission() hears the signal directly, disconnects at once, and posts one resumption
// to an object of its own, so a repeated emission or a destroyed coroutine leaves nothing
// behind.

#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <memory>

namespace kv {

namespace detail {

// Shared by the copies of one awaiter (QCoro's tasks copy what they await). The connections
// and the posted resumption belong to `guard`, so they go with the last copy.
struct EmissionState {
    std::unique_ptr<QObject> guard = std::make_unique<QObject>();
    QMetaObject::Connection emitted;
    QMetaObject::Connection destroyed;
    std::coroutine_handle<> waiter;
    bool fired = false;

    void fire() {
        QObject::disconnect(emitted);
        QObject::disconnect(destroyed);
        if (fired) return;
        fired = true;
        if (waiter) resumeLater();
    }

    void resumeLater() {
        QMetaObject::invokeMethod(
            guard.get(), [waiter = waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
};

class EmissionAwaiter {
public:
    template <typename Sender, typename Signal>
    EmissionAwaiter(Sender* sender, Signal signal) : state_(std::make_shared<EmissionState>()) {
        EmissionState* state = state_.get();
        if (!sender) {
            state->fired = true;
            return;
        }
        state->emitted = QObject::connect(
            sender, signal, state->guard.get(), [state](auto&&...) { state->fire(); },
            Qt::DirectConnection);
        state->destroyed = QObject::connect(
            sender, &QObject::destroyed, state->guard.get(), [state] { state->fire(); },
            Qt::DirectConnection);
    }

    [[nodiscard]] bool await_ready() const noexcept { return state_->fired; }
    void await_suspend(std::coroutine_handle<> waiter) {
        state_->waiter = waiter;
        if (state_->fired) state_->resumeLater();
    }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<EmissionState> state_;
};

}  // namespace detail

// `co_await kv::nextEmission(sender, &Sender::signal)`: resumes on the event loop after the
// signal's next emission (its arguments are ignored), or after the sender is destroyed;
// at once when `sender` is null.
template <typename Sender, typename Signal>
detail::EmissionAwaiter nextEmission(Sender* sender, Signal signal) {
    return detail::EmissionAwaiter(sender, signal);
}

}  // namespace kv
