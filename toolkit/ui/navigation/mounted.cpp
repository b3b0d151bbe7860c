/*
 * Walks from a widget up through its parents and answers false once it meets a route marked
 * removed.
 */
#include "toolkit/ui/navigation/mounted.h"

#include "toolkit/ui/navigation/route.h"

namespace kv {

bool Mounted::isMounted(const QWidget* widget) {
    if (!widget) return false;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<const Route*>(w); route && route->isRemoved()) return false;
    }
    return true;
}

}  // namespace kv
