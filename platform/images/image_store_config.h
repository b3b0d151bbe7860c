#pragma once

#include <QString>
#include <chrono>

namespace kv {

// A named store of downloaded images: its key (also its folder's name), the name of its
// index, how long a file stays fresh, how many files it keeps and how many downloads it
// runs at once.
struct ImageStoreConfig {
    QString key;
    QString indexName;
    std::chrono::seconds stalePeriod{std::chrono::hours(24 * 30)};
    int maxObjects = 1000;
    int maxConcurrentDownloads = 10;
};

}  // namespace kv
