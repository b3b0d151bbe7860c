#pragma once

// Registration entries of the host's native plugins. Each takes the registrar the engine
// made for it.

#include "toolkit/engine/engine_api.h"

#ifndef KV_PLUGIN_API
#define KV_PLUGIN_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The Firebase plugin layer, linked into the program and exported from it.
__declspec(dllexport) void kv_register_document_database_plugin(KvPluginRegistrar* registrar);
__declspec(dllexport) void kv_register_authentication_plugin(KvPluginRegistrar* registrar);
__declspec(dllexport) void kv_register_firebase_core_plugin(KvPluginRegistrar* registrar);

// Plugin libraries beside the program.
KV_PLUGIN_API void kv_register_network_connectivity_plugin(KvPluginRegistrar* registrar);
KV_PLUGIN_API void kv_register_file_selector_plugin(KvPluginRegistrar* registrar);
KV_PLUGIN_API void kv_register_media_player_plugin(KvPluginRegistrar* registrar);
KV_PLUGIN_API void kv_register_video_output_plugin(KvPluginRegistrar* registrar);

#ifdef __cplusplus
}
#endif
