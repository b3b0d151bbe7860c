#pragma once

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace kv::test {

namespace detail {
template <typename T>
struct RunState {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;  // cleared when the runner gives up
};

// Holds the state by shared pointer: a task that outlives its watchdog writes into
// the state, never into the runner's dead frame.
template <typename T>
QCoro::Task<> complete(QCoro::Task<T> task, std::shared_ptr<RunState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value.emplace(true);
        } else {
            state->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop) state->loop->quit();
}
}  // namespace detail

// Runs the event loop until `task` finishes; a watchdog fails the test after `limit`.
// Rethrows the task's exception.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto state = std::make_shared<detail::RunState<T>>();
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    watchdog.start(limit);
    state->loop = &loop;
    (void)detail::complete<T>(std::move(task), state);
    if (!state->done) loop.exec();
    state->loop = nullptr;
    if (!state->done) {
        ADD_FAILURE() << "task did not finish in time";
        throw std::runtime_error("task did not finish in time");
    }
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}

// What `task` fails with: `describe` applied to its exception of type E, or "no error".
template <typename E, typename T, typename Describe>
QString failureOf(QCoro::Task<T> task, Describe describe) {
    try {
        runTask(std::move(task));
    } catch (const E& e) {
        return describe(e);
    }
    return QStringLiteral("no error");
}

// The text of the exception `task` fails with, or "no error".
template <typename T>
QString errorOf(QCoro::Task<T> task) {
    return failureOf<std::exception>(
        std::move(task), [](const std::exception& e) { return QString::fromUtf8(e.what()); });
}

// Runs the event loop for `duration`.
inline void spin(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `condition` holds or `limit` passes; answers whether it held.
// The default limit is generous: under the sanitizers on a loaded machine a round trip to
// the local cloud can take seconds, and a wait that holds costs only its own time.
template <typename Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limit.count()) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

}  // namespace kv::test
