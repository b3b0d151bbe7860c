#pragma once

#include "platform/images/image_store_config.h"

namespace kv {
class ImageStore;
}

// The app's named image stores, each with its own key, index name, stale period and size.
// The store of a key is made on first use and kept for the process.
namespace ImageStores {

[[nodiscard]] kv::ImageStoreConfig moviesConfig();
[[nodiscard]] kv::ImageStoreConfig seriesConfig();
[[nodiscard]] kv::ImageStoreConfig collectionsConfig();
[[nodiscard]] kv::ImageStoreConfig continueWatchingConfig();
[[nodiscard]] kv::ImageStoreConfig trendingConfig();
[[nodiscard]] kv::ImageStoreConfig newReleasesConfig();
[[nodiscard]] kv::ImageStoreConfig popularCollectionsConfig();
[[nodiscard]] kv::ImageStoreConfig searchConfig();
[[nodiscard]] kv::ImageStoreConfig uploadsConfig();

// The stores of the process's image cache.
kv::ImageStore& moviesCacheManager();
kv::ImageStore& seriesCacheManager();
kv::ImageStore& collectionsCacheManager();
kv::ImageStore& continueWatchingCacheManager();
kv::ImageStore& trendingCacheManager();
kv::ImageStore& newReleasesCacheManager();
kv::ImageStore& popularCollectionsCacheManager();
kv::ImageStore& searchCacheManager();
kv::ImageStore& uploadsCacheManager();

}  // namespace ImageStores
