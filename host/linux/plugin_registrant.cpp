#include "host/linux/plugin_registrant.h"

namespace kv::host {
namespace {

using RegisterFunction = void (*)(KvPluginRegistrar*);

// Until a layer provides its implementation, its registrar is taken and left empty,
// so the app's lookups throw MissingPluginException.
void registerPlaceholder(KvPluginRegistrar*) {}

struct PluginEntry {
    const char* name;
    RegisterFunction registerPlugin;
};

// The order is fixed: the document database first, the video output last.
constexpr PluginEntry kPlugins[] = {
    {"document_database", registerPlaceholder},
    {"network_connectivity", registerPlaceholder},
    {"file_selector", registerPlaceholder},
    {"authentication", registerPlaceholder},
    {"firebase_core", registerPlaceholder},
    {"media_player", registerPlaceholder},
    {"video_output", registerPlaceholder},
};

}  // namespace

void registerAllPlugins(KvEngine* engine) {
    for (const PluginEntry& plugin : kPlugins) {
        plugin.registerPlugin(kv_engine_get_plugin_registrar(engine, plugin.name));
    }
}

}  // namespace kv::host
