#pragma once

#include <Qt>

namespace kv {

// Whether focus that arrived for `reason` was moved by the keyboard. Focus rings show only
// then, off a TV: the window's activation, a click or a screen's first focus leave none.
[[nodiscard]] constexpr bool isKeyboardFocus(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

}  // namespace kv
