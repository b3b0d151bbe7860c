#pragma once

namespace kv::host {

// Opens a console of the program's own and points standard output and standard error at
// it; used when a debugger runs the program without a parent console. Leaves the streams
// as they are when no console can be made.
void CreateConsoleForDebugger();

}  // namespace kv::host
