#pragma once

#include <QString>

namespace kv::deployment {

// The public bucket's base URL (".../file/korvane-public", no trailing slash): the
// environment's KORVANE_PUBLIC_BUCKET_URL when set (a local cloud on other ports), else the
// compiled-in deployment value. Library files and catalogue images both live below it.
[[nodiscard]] QString publicBucketUrl();

}  // namespace kv::deployment
