#pragma once

#include "toolkit/engine/engine_api.h"

namespace kv::host {

// Registers the host's plugins with the engine, in their fixed order, before the app's
// entry point runs.
void registerAllPlugins(KvEngine* engine);

}  // namespace kv::host
