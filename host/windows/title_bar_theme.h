#pragma once

#include <windows.h>

namespace kv::host {

// Gives `window` a dark title bar when the user's apps use the dark theme, a light one when
// they use the light theme; leaves the system default when the setting cannot be read.
void ApplyTitleBarTheme(HWND window);

}  // namespace kv::host
