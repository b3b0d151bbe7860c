/*
 * Sends each line to standard error and to the registered sinks, which live in one process-wide,
 * mutex-guarded table.
 */
#include "platform/log/log.h"

#include <QMutex>
#include <cstdio>
#include <map>

namespace kv {
namespace {

struct Sinks {
    QMutex mutex;
    std::map<int, LogSink> sinks;
    int next = 1;
    bool echo = true;
};

Sinks& sinks() {
    static Sinks instance;
    return instance;
}

}  // namespace

void log(const QString& line) {
    auto& s = sinks();
    std::map<int, LogSink> copy;
    bool echo;
    {
        // Sinks are called from a copy after the lock is released, so a sink may itself log or
        // remove a sink without deadlock; one removed meanwhile may still get this line.
        QMutexLocker lock(&s.mutex);
        copy = s.sinks;
        echo = s.echo;
    }
    if (echo) {
        const QByteArray utf8 = line.toUtf8();
        std::fprintf(stderr, "%s\n", utf8.constData());
        std::fflush(stderr);
    }
    for (auto& [handle, sink] : copy) sink(line);
}

int addLogSink(LogSink sink) {
    auto& s = sinks();
    QMutexLocker lock(&s.mutex);
    const int handle = s.next++;
    s.sinks.emplace(handle, std::move(sink));
    return handle;
}

void removeLogSink(int handle) {
    auto& s = sinks();
    QMutexLocker lock(&s.mutex);
    s.sinks.erase(handle);
}

void setLogEcho(bool echo) {
    auto& s = sinks();
    QMutexLocker lock(&s.mutex);
    s.echo = echo;
}

}  // namespace kv
