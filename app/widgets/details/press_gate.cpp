/*
 * Holds one flag on the heap that the gate and the waiting coroutine share, so the coroutine can
 * still clear it after the gate is gone.
 */
#include "app/widgets/details/press_gate.h"

#include <QCoroTask>

#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/navigation/navigator.h"

namespace {

// The flag is shared, so the wait outlives neither the gate's owner nor its route.
QCoro::Task<> holdUntilClosed(QCoro::Task<QVariant> pushed, std::shared_ptr<bool> busy) {
    try {
        // A wait that throws frees the gate too: the flag drops before the exception travels on.
        co_await std::move(pushed);
    } catch (...) {
        *busy = false;
        throw;
    }
    *busy = false;
}

}  // namespace

bool PressGate::begin() {
    if (*busy_) return false;
    *busy_ = true;
    return true;
}

// Sets the flag without testing it, so it works after begin() or alone.
void PressGate::pushHeld(QWidget* from, const QString& route, const QVariant& argument) {
    *busy_ = true;
    kv::Navigator* navigator = kv::Navigator::of(from);
    if (!navigator) {
        kv::log(QStringLiteral("⚠️ Details: no navigator for ") + route);
        *busy_ = false;
        return;
    }
    kv::detach(route, holdUntilClosed(navigator->pushNamed(route, argument), busy_));
}
