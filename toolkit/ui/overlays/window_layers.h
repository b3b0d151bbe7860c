#pragma once

class QWidget;

namespace kv {

// Stacking inside a window: navigator pages, then the overlay stack, then the top layers
// (snack bars), which stay above dialogs and sheets and never take the focus.
void markTopLayer(QWidget* widget);
[[nodiscard]] bool isTopLayer(const QWidget* widget);
// Raises the window's top-layer children above everything else.
void raiseTopLayers(QWidget* window);

}  // namespace kv
