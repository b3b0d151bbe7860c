#pragma once

// What the stand-in engine offers the other stand-ins besides the engine's C interface.

#include "toolkit/engine/engine_api.h"

#ifdef KV_STANDIN_ENGINE_BUILD
#define KV_STANDIN_API __declspec(dllexport)
#else
#define KV_STANDIN_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Appends one line to the file named by KV_STANDIN_LOG (standard output without it).
KV_STANDIN_API void kv_standin_log(const char* line);

// The name a registrar was asked for under.
KV_STANDIN_API const char* kv_standin_registrar_name(const KvPluginRegistrar* registrar);

#ifdef __cplusplus
}
#endif
