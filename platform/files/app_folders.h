#pragma once

// The app's own folders. They hold the signed-in user's boxes, session and caches, so each
// is readable by the user alone (0700), whatever the umask made of it.

#include <QString>

namespace kv::files {

// Creates `path` with its missing parents and narrows it to 0700. False when that fails.
[[nodiscard]] bool ensurePrivateFolder(const QString& path);

// The application data folder (per user: $XDG_DATA_HOME/<app>), made private.
[[nodiscard]] QString appDataFolder();
// The application cache folder (per user: $XDG_CACHE_HOME/<app>), made private.
[[nodiscard]] QString appCacheFolder();

}  // namespace kv::files
