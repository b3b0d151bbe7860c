#pragma once

// SIGTERM and SIGINT end the event loop as closing the window does, so the process leaves
// through its normal exit path (temporary folders removed, boxes flushed) instead of dying
// where it stands.

namespace kv::process {

// Installs the handlers; call once, after the QCoreApplication exists. The handler only
// writes a byte to a socket that the event loop watches (the one thing a signal handler
// may safely do); the loop then calls QCoreApplication::quit().
void quitOnTerminationSignals();

}  // namespace kv::process
