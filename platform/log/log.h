#pragma once

#include <QString>
#include <functional>

namespace kv {

// Writes one log line to the debug console (standard error) and to every sink.
// Safe from any thread; sinks run on the calling thread.
void log(const QString& line);

using LogSink = std::function<void(const QString& line)>;

// Returns a handle for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int handle);

// When off, lines reach the sinks only (tests keep their output readable).
void setLogEcho(bool echo);

}  // namespace kv
