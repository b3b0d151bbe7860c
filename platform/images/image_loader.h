#pragma once

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QUrl>

#include "platform/images/image_fit.h"

namespace kv {

class ImageStore;

// Web images for views that paint their own cells (grids, lists): no widget per image.
//
//   auto result = loader.request(url, store, cellSize);   // in paint()
//   if (result.status == ImageLoader::Status::ready) painter.drawPixmap(rect, result.pixmap);
//   connect(&loader, &ImageLoader::ready, model, [..](const QUrl& url) { emit dataChanged(..); });
//
// The first request of a (URL, size) starts the download through the store and a decode at
// that size on the thread pool; ready(url) follows, after which request() answers the
// pixmap (or failed). Decoded pixmaps live in a cache bounded by bytes. cancel(url) drops a
// download that has not started yet (a cell scrolled away). A failed URL stays failed for
// the loader's life unless retry() is called. UI thread only.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    enum class Status { pending, ready, failed };
    struct Result {
        Status status = Status::pending;
        QPixmap pixmap;
    };

    explicit ImageLoader(qint64 budgetBytes = 64LL * 1024 * 1024, QObject* parent = nullptr);
    ~ImageLoader() override;

    Result request(const QUrl& url, ImageStore& store, const QSize& size,
                   ImageFit fit = ImageFit::cover, qreal devicePixelRatio = 1.0);
    void cancel(const QUrl& url);
    void retry(const QUrl& url) { failed_.remove(url); }

    [[nodiscard]] int pendingCount() const { return static_cast<int>(pending_.size()); }

signals:
    // A request of `url` finished (decoded or failed); ask again to get the outcome.
    void ready(const QUrl& url);

private:
    struct Pending {
        QUrl url;
        ImageStore* store = nullptr;
        bool abandoned = false;
    };

    QCoro::Task<> load(QString key, QUrl url, ImageStore* store, QSize size, ImageFit fit,
                       qreal devicePixelRatio);

    QCache<QString, QPixmap> pixmaps_;
    QHash<QString, Pending> pending_;
    QSet<QUrl> failed_;
};

}  // namespace kv
