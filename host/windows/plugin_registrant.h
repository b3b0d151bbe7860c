#pragma once

#include "toolkit/engine/engine_api.h"

namespace kv::host {

// Registers the seven native plugins with the engine, in their fixed order.
void RegisterAllPlugins(KvEngine* engine);

}  // namespace kv::host
