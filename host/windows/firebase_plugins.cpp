#include "host/windows/plugin_entries.h"

// The Firebase layer is built on Qt, which the Windows build lacks. Taking the registrar and
// serving nothing on it makes the app's calls fail as a missing plugin, which it handles.

extern "C" {

void kv_register_document_database_plugin(KvPluginRegistrar*) {}

void kv_register_authentication_plugin(KvPluginRegistrar*) {}

void kv_register_firebase_core_plugin(KvPluginRegistrar*) {}

}  // extern "C"
