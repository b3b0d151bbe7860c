#include "host/windows/plugin_registrant.h"

#include "host/windows/plugin_entries.h"

namespace kv::host {
namespace {

struct PluginEntry {
    const char* registrationName;
    void (*registerWithRegistrar)(KvPluginRegistrar*);
};

// The names are the Linux host's, so the app finds its plugins under one name everywhere.
const PluginEntry kPlugins[] = {
    {"document_database", kv_register_document_database_plugin},
    {"network_connectivity", kv_register_network_connectivity_plugin},
    {"file_selector", kv_register_file_selector_plugin},
    {"authentication", kv_register_authentication_plugin},
    {"firebase_core", kv_register_firebase_core_plugin},
    {"media_player", kv_register_media_player_plugin},
    {"video_output", kv_register_video_output_plugin},
};

}  // namespace

void RegisterAllPlugins(KvEngine* engine) {
    for (const PluginEntry& plugin : kPlugins) {
        plugin.registerWithRegistrar(
            kv_engine_get_plugin_registrar(engine, plugin.registrationName));
    }
}

}  // namespace kv::host
