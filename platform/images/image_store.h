#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <memory>
#include <optional>

#include "platform/images/image_index.h"
#include "platform/images/image_store_config.h"

namespace kv {

class ImageCache;

// One named store of the image cache: downloaded files in its own folder, an index, a
// stale period and a maximum file count. Made by ImageCache; lives as long as it.
//
// - A URL is downloaded once at a time: every caller asking while a download of it is
//   queued or running waits for that one download.
// - At most maxConcurrentDownloads run at once; the rest wait in a queue that starts the
//   newest request first (the cells just scrolled into view).
// - A file older than the stale period is fetched again on its next use (with the stored
//   ETag, so an unchanged image costs a 304); when that fails, the old file still serves.
// - Above maxObjects files, the least recently used are deleted.
// UI thread only.
class ImageStore : public QObject {
    Q_OBJECT
public:
    ImageStore(ImageCache& cache, ImageStoreConfig config);
    ~ImageStore() override;

    [[nodiscard]] const ImageStoreConfig& config() const { return config_; }
    [[nodiscard]] const QString& folder() const { return folder_; }
    [[nodiscard]] QString indexPath() const { return index_.path(); }

    // The local path of `url`'s image: the cached file when fresh, else downloaded now.
    // Throws ImageFetchError (ImageFetchCancelled when every waiter gave the request up).
    QCoro::Task<QString> getFile(QUrl url);

    // The cached file of `url`, fresh or stale, without downloading or touching it.
    [[nodiscard]] std::optional<QString> cachedPath(const QUrl& url) const;

    // One waiter of `url` no longer needs it. A download that has not started yet is
    // dropped once nobody needs it; one that runs completes and is kept.
    void abandon(const QUrl& url);

    [[nodiscard]] int fileCount() const { return static_cast<int>(index_.size()); }
    [[nodiscard]] int runningDownloads() const { return running_; }
    [[nodiscard]] int queuedDownloads() const { return static_cast<int>(queue_.size()); }

    void removeFile(const QUrl& url);
    void emptyCache();
    // Writes the index now (it is otherwise written shortly after a change).
    void flushIndex();

private:
    struct Flight;

    [[nodiscard]] static QString keyOf(const QUrl& url);
    [[nodiscard]] QString pathOf(const QString& file) const;
    [[nodiscard]] bool isFresh(const ImageIndexEntry& entry) const;
    void open();
    void touch(ImageIndexEntry& entry);
    void pump();
    QCoro::Task<> run(std::shared_ptr<Flight> flight);
    QCoro::Task<QString> download(QString key);
    void evict(const QString& keep);
    void scheduleSave();

    ImageCache& cache_;
    ImageStoreConfig config_;
    QString folder_;
    ImageIndex index_;
    QHash<QString, std::shared_ptr<Flight>> flights_;
    std::deque<std::shared_ptr<Flight>> queue_;
    int running_ = 0;
    QTimer saveTimer_;
};

}  // namespace kv
