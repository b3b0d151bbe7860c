/*
 * Describes nine image stores by key, index name, stale period and object limit, and looks each
 * one up in the process's image cache. Each CacheManager function builds its configuration afresh
 * and passes it through storeOf(), so nothing is held here. The limits differ by list, from 10 to
 * 300 objects.
 */
#include "app/constants/image_stores.h"

#include "platform/images/image_cache.h"
#include "platform/images/image_store.h"

using namespace std::chrono_literals;

namespace ImageStores {

namespace {

// Hours convert to seconds implicitly and without loss: 24 * 7 hours are 604800 seconds.
constexpr std::chrono::seconds kWeek = std::chrono::hours(24 * 7);

// Designated initialisers must follow the member order of ImageStoreConfig. Ten concurrent
// downloads is the one setting shared by all the stores.
kv::ImageStoreConfig config(const char* key, const char* index, std::chrono::seconds stale,
                            int max) {
    return kv::ImageStoreConfig{.key = QString::fromLatin1(key),
                                .indexName = QString::fromLatin1(index),
                                .stalePeriod = stale,
                                .maxObjects = max,
                                .maxConcurrentDownloads = 10};
}

kv::ImageStore& storeOf(const kv::ImageStoreConfig& c) {
    return kv::ImageCache::instance().store(c);
}

}  // namespace

kv::ImageStoreConfig moviesConfig() {
    return config("moviesCache", "movies_cache", kWeek, 300);
}
kv::ImageStoreConfig seriesConfig() {
    return config("seriesCache", "series_cache", kWeek, 300);
}
// Key and index name are passed on exactly as spelled, capitals included. As stores are told apart
// by key, even a change of case names another store.
kv::ImageStoreConfig collectionsConfig() {
    return config("CollectionsCache", "Collections_cache", kWeek, 300);
}
kv::ImageStoreConfig continueWatchingConfig() {
    return config("continueWatchingCache", "continueWatching_cache", kWeek, 30);
}
kv::ImageStoreConfig trendingConfig() {
    return config("TrendingCache", "trending_cache", kWeek, 30);
}
kv::ImageStoreConfig newReleasesConfig() {
    return config("NewReleasesCache", "newReleases_cache", kWeek, 10);
}
kv::ImageStoreConfig popularCollectionsConfig() {
    return config("PopularCollectionsCache", "popularCollections_cache", kWeek, 30);
}
// Search results go stale after a day (86400 seconds) instead of a week.
kv::ImageStoreConfig searchConfig() {
    return config("searchCache", "search_cache", 24h, 30);
}
// The shortest stale period here, 6 hours or 21600 seconds, yet with the same limit of 300 objects
// as the movies.
kv::ImageStoreConfig uploadsConfig() {
    return config("uploadsCache", "uploads_cache", 6h, 300);
}

kv::ImageStore& moviesCacheManager() {
    return storeOf(moviesConfig());
}
kv::ImageStore& seriesCacheManager() {
    return storeOf(seriesConfig());
}
kv::ImageStore& collectionsCacheManager() {
    return storeOf(collectionsConfig());
}
kv::ImageStore& continueWatchingCacheManager() {
    return storeOf(continueWatchingConfig());
}
kv::ImageStore& trendingCacheManager() {
    return storeOf(trendingConfig());
}
kv::ImageStore& newReleasesCacheManager() {
    return storeOf(newReleasesConfig());
}
kv::ImageStore& popularCollectionsCacheManager() {
    return storeOf(popularCollectionsConfig());
}
kv::ImageStore& searchCacheManager() {
    return storeOf(searchConfig());
}
kv::ImageStore& uploadsCacheManager() {
    return storeOf(uploadsConfig());
}

}  // namespace ImageStores
