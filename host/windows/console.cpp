/*
 * Gives the process a console and reopens stdout and stderr on it.
 */
#include "host/windows/console.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "toolkit/engine/engine_api.h"

namespace kv::host {

void CreateConsoleForDebugger() {
    if (!AllocConsole()) return;
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    // The streams are synchronised last, once both C streams have their new target.
    std::ios::sync_with_stdio(true);
    kv_resync_output_streams();
}

}  // namespace kv::host
