// A stand-in for one outside plugin library: records the registrar it was given.
#define KV_PLUGIN_API __declspec(dllexport)
#include <string>

#include "host/windows/plugin_entries.h"
#include "tests/host/windows/standins/standin_log.h"

#define KV_STRINGIFY_(x) #x
#define KV_STRINGIFY(x) KV_STRINGIFY_(x)

extern "C" void KV_STANDIN_ENTRY(KvPluginRegistrar* registrar) {
    const std::string line = std::string("plugin ") + KV_STRINGIFY(KV_STANDIN_PLUGIN) +
                             " registrar=" + kv_standin_registrar_name(registrar);
    kv_standin_log(line.c_str());
}
