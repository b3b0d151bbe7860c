#pragma once

#include <functional>

class QWidget;

namespace kv {

// Runs `callback` once, right after the next paint of `widget`'s window (for a hidden window:
// after it has been shown and painted). Bound to `widget`: dropped when it is deleted first.
// Callbacks added while others run wait for the following frame.
void addPostFrameCallback(QWidget* widget, std::function<void()> callback);

}  // namespace kv
