#include "host/linux/plugin_registrant.h"

#include "platform/connectivity/connectivity_monitor.h"
#include "platform/firebase/firebase_plugins.h"
#include "toolkit/engine/plugin_registry.h"

namespace kv::host {
namespace {

using RegisterFunction = void (*)(KvPluginRegistrar*);

// Until a layer provides its implementation, its registrar is taken and left empty,
// so the app's lookups throw MissingPluginException.
void registerPlaceholder(KvPluginRegistrar*) {}

// The Firebase clients share one core; each registrar offers its interface.
void registerDocumentDatabase(KvPluginRegistrar*) {
    kv::PluginRegistry::instance().provide<kv::firebase::Firestore>(
        kv::firebase::sharedFirestore());
}

void registerNetworkConnectivity(KvPluginRegistrar*) {
    kv::PluginRegistry::instance().provide<kv::ConnectivityMonitor>(
        kv::sharedConnectivityMonitor());
}

void registerAuthentication(KvPluginRegistrar*) {
    kv::PluginRegistry::instance().provide<kv::firebase::Authentication>(
        kv::firebase::sharedAuthentication());
}

void registerFirebaseCore(KvPluginRegistrar*) {
    kv::PluginRegistry::instance().provide<kv::firebase::FirebaseCore>(kv::firebase::sharedCore());
}

struct PluginEntry {
    const char* name;
    RegisterFunction registerPlugin;
};

// The order is fixed: the document database first, the video output last.
// clang-format off
constexpr PluginEntry kPlugins[] = {
    {"document_database", registerDocumentDatabase},
    {"network_connectivity", registerNetworkConnectivity},
    {"file_selector", registerPlaceholder},
    {"authentication", registerAuthentication},
    {"firebase_core", registerFirebaseCore},
    {"media_player", registerPlaceholder},
    {"video_output", registerPlaceholder},
};
// clang-format on

}  // namespace

void registerAllPlugins(KvEngine* engine) {
    for (const PluginEntry& plugin : kPlugins) {
        plugin.registerPlugin(kv_engine_get_plugin_registrar(engine, plugin.name));
    }
}

}  // namespace kv::host
