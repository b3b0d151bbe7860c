/*
 * Forwards toast requests and cancellation to whichever ToastPlugin the registry holds at the
 * call.
 */
#include "toolkit/ui/messenger/toast.h"

#include "toolkit/engine/plugin_registry.h"

namespace kv {

void showToast(const ToastRequest& request) {
    PluginRegistry::instance().get<ToastPlugin>().show(request);
}

void cancelToast() {
    PluginRegistry::instance().get<ToastPlugin>().cancel();
}

}  // namespace kv
