/*
 * Marks widgets as top layers with a dynamic property and raises the marked direct children of a
 * window.
 */
#include "toolkit/ui/overlays/window_layers.h"

#include <QWidget>

namespace kv {

namespace {
constexpr const char* kTopLayerProperty = "kvTopLayer";
}

void markTopLayer(QWidget* widget) {
    widget->setProperty(kTopLayerProperty, true);
}

bool isTopLayer(const QWidget* widget) {
    // Climbs the parents so that a widget inside a marked layer counts too.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kTopLayerProperty).toBool()) return true;
    }
    return false;
}

void raiseTopLayers(QWidget* window) {
    if (!window) return;
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->property(kTopLayerProperty).toBool()) child->raise();
    }
}

}  // namespace kv
