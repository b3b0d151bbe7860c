#include "app/core/placeholder_root.h"
#include "toolkit/engine/run_app.h"

// The engine runs this once on the UI thread with the program's arguments.
extern "C" void korvane_main(int, const char* const*) { kv::runApp(makePlaceholderRoot()); }
