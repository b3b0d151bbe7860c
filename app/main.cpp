#include "app/core/startup.h"
#include "platform/async/async.h"

// The engine runs this once on the UI thread; the host's arguments are not read.
extern "C" void korvane_main(int, const char* const*) {
    kv::detach(QStringLiteral("main"), korvane::main());
}
