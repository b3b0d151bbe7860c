#pragma once

// Helpers for coroutine work on the Qt event loop.
//
// QCoro tasks start eagerly and keep running when their Task object is dropped, but an
// exception of a dropped task is lost. Work that nobody awaits therefore goes through
// detach(), which logs it. Screens and holders take a QPointer to themselves before each
// co_await and return when it is null afterwards (the mounted guard).

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace kv {

// The text of the exception held by `error`, for log lines.
QString describeException(std::exception_ptr error);

// Logs one line for a failed detached task.
void logDetachedFailure(const QString& label, std::exception_ptr error);

namespace detail {

template <typename T>
QCoro::Task<> runDetached(QString label, QCoro::Task<T> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        logDetachedFailure(label, std::current_exception());
    }
}

// Emits finished() when the awaited task completes; lives only as long as the waiter.
class TimeoutNotifier : public QObject {
    Q_OBJECT
signals:
    void finished();
};

template <typename T>
struct TimeoutState {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QPointer<TimeoutNotifier> notifier;
};

struct Unit {};

template <typename T>
QCoro::Task<> runInto(
    QCoro::Task<T> task,
    std::shared_ptr<TimeoutState<std::conditional_t<std::is_void_v<T>, Unit, T>>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value.emplace();
        } else {
            state->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->notifier) {
        emit state->notifier->finished();
    } else if (state->error) {
        // The waiter gave up long ago; nobody else will see this failure.
        logDetachedFailure(QStringLiteral("task after its time-out"), state->error);
    }
}

}  // namespace detail

// Runs `task` without waiting for it. An exception it ends with is logged with `label`.
template <typename T>
void detach(const QString& label, QCoro::Task<T>&& task) {
    (void)detail::runDetached<T>(label, std::move(task));
}

// Waits at most `timeout` for `task`. Gives its value, or nullopt once the time is up
// (for a void task: true when it finished in time). A time-out aborts nothing: the task
// runs on, and a failure it ends with later is logged. A failure within the time is
// rethrown here.
template <typename T>
auto withTimeout(QCoro::Task<T> task, std::chrono::milliseconds timeout)
    -> QCoro::Task<std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>> {
    using Stored = std::conditional_t<std::is_void_v<T>, detail::Unit, T>;
    auto state = std::make_shared<detail::TimeoutState<Stored>>();
    auto notifier = std::make_unique<detail::TimeoutNotifier>();
    state->notifier = notifier.get();
    (void)detail::runInto<T>(std::move(task), state);
    if (!state->done) {
        co_await qCoro(notifier.get(), &detail::TimeoutNotifier::finished, timeout);
    }
    state->notifier = nullptr;
    if (!state->done) {
        if constexpr (std::is_void_v<T>) {
            co_return false;
        } else {
            co_return std::nullopt;
        }
    }
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (std::is_void_v<T>) {
        co_return true;
    } else {
        co_return std::move(state->value);
    }
}

// Waits for `future` and moves its result out. co_await on a QFuture<T> copies the result
// (QFuture::result()), which for a large one costs a deep copy on the awaiting thread and
// a second release of it later.
template <typename T>
QCoro::Task<T> takeResult(QFuture<T> future) {
    QFuture<void> done(future);
    co_await done;
    co_return future.takeResult();
}

}  // namespace kv
