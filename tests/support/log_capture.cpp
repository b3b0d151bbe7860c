/*
 * Registers a log sink that appends to a list; a mutex guards the list for writer and readers
 * alike.
 */
#include "tests/support/log_capture.h"

#include "platform/log/log.h"

namespace kv::test {

LogCapture::LogCapture() {
    handle_ = addLogSink([this](const QString& line) {
        QMutexLocker lock(&mutex_);
        lines_.append(line);
    });
}

// The sink captures this, so it must go before the members do.
LogCapture::~LogCapture() { removeLogSink(handle_); }

QStringList LogCapture::lines() const {
    QMutexLocker lock(&mutex_);
    return lines_;
}

int LogCapture::count(const QString& text) const {
    QMutexLocker lock(&mutex_);
    int n = 0;
    for (const QString& line : lines_) n += line.contains(text) ? 1 : 0;
    return n;
}

void LogCapture::clear() {
    QMutexLocker lock(&mutex_);
    lines_.clear();
}

}  // namespace kv::test
