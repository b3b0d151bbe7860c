/*
 * Holds the process's image cache and opens its named stores on demand. instance() creates one
 * cache on the default folder, and store() creates a store for each new key and returns that same
 * object for the key from then on.
 */
#include "platform/images/image_cache.h"

#include <QCoreApplication>
#include <QPointer>

#include "platform/files/app_folders.h"
#include "platform/images/image_store.h"
#include "platform/log/log.h"

namespace kv {

namespace {

QString& defaultFolderSetting() {
    static QString folder;
    return folder;
}

}  // namespace

ImageCache::ImageCache(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
    // Follows redirects but refuses one that leads from https to http.
    network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

// Defined here because destroying the stores needs the full ImageStore type, which the header only
// declares.
ImageCache::~ImageCache() = default;

QString ImageCache::defaultFolder() {
    if (!defaultFolderSetting().isEmpty()) return defaultFolderSetting();
    return kv::files::appCacheFolder() + QStringLiteral("/images");
}

void ImageCache::setDefaultFolder(const QString& folder) {
    // Has no effect on a cache that already exists, which keeps its own copy of the folder.
    defaultFolderSetting() = folder;
}

ImageCache& ImageCache::instance() {
    // Owned by the application object, so the network manager goes before Qt does.
    static QPointer<ImageCache> cache;
    // The QPointer turns null when the application object deletes the cache, so the stale pointer
    // is never returned.
    if (!cache) cache = new ImageCache(defaultFolder(), QCoreApplication::instance());
    return *cache;
}

ImageStoreConfig ImageCache::defaultStoreConfig() {
    return ImageStoreConfig{.key = QStringLiteral("imageCache"),
                            .indexName = QStringLiteral("image_cache"),
                            .stalePeriod = std::chrono::hours(24 * 30),
                            .maxObjects = 1000,
                            .maxConcurrentDownloads = 10};
}

ImageStore& ImageCache::store(const ImageStoreConfig& config) {
    auto it = stores_.find(config.key);
    if (it != stores_.end()) {
        const ImageStoreConfig& first = it->second->config();
        if (first.indexName != config.indexName || first.stalePeriod != config.stalePeriod ||
            first.maxObjects != config.maxObjects) {
            kv::log(QStringLiteral("⚠️ Image store %1 was opened with other settings; keeping "
                                   "the first")
                        .arg(config.key));
        }
        return *it->second;
    }
    auto made = std::make_unique<ImageStore>(*this, config);
    // Taken before the move; the store stays at its heap address when its unique_ptr changes
    // hands.
    ImageStore& store = *made;
    stores_.emplace(config.key, std::move(made));
    return store;
}

}  // namespace kv
