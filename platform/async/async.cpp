/*
 * Turns a caught exception into text and logs it for tasks that nobody awaits.
 */
#include "platform/async/async.h"

#include "platform/log/log.h"

namespace kv {

// Rethrows to reach the exception's type; `error` must hold one, since rethrowing a null pointer
// is undefined.
QString describeException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

void logDetachedFailure(const QString& label, std::exception_ptr error) {
    log(QStringLiteral("❌ %1 failed: %2").arg(label, describeException(error)));
}

}  // namespace kv
