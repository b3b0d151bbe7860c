/*
 * Answers a view's request from the pixmap cache, the failed set or the pending table, and starts
 * a load when none of them settles it. The load waits for the store's file and its decoding, then
 * records a pixmap or a failure and emits ready. A pixmap belongs to one request, but a failure
 * belongs to the URL and so covers its other sizes too.
 */
#include "platform/images/image_loader.h"

#include <QCoroFuture>
#include <QPointer>
#include <algorithm>

#include "platform/async/async.h"
#include "platform/images/image_decoder.h"
#include "platform/images/image_errors.h"
#include "platform/images/image_store.h"

namespace kv {

namespace {

QString requestKey(const QUrl& url, const QSize& size, ImageFit fit, qreal ratio) {
    return QStringLiteral("%1|%2x%3|%4|%5")
        .arg(url.toString(QUrl::FullyEncoded))
        .arg(size.width())
        .arg(size.height())
        .arg(static_cast<int>(fit))
        .arg(ratio);
}

}  // namespace

ImageLoader::ImageLoader(qint64 budgetBytes, QObject* parent) : QObject(parent) {
    // Costs are counted in KiB: the default 64 MiB gives 65536, and a budget below 1024 bytes
    // gives 1, not 0.
    pixmaps_.setMaxCost(static_cast<qsizetype>(std::max<qint64>(1, budgetBytes / 1024)));
}

ImageLoader::~ImageLoader() = default;

ImageLoader::Result ImageLoader::request(const QUrl& url, ImageStore& store, const QSize& size,
                                         ImageFit fit, qreal devicePixelRatio) {
    const QString key = requestKey(url, size, fit, devicePixelRatio);
    if (const QPixmap* pixmap = pixmaps_.object(key)) return {Status::ready, *pixmap};
    // Without this check, each repaint after a failure would start the download again.
    if (failed_.contains(url)) return {Status::failed, {}};
    auto it = pending_.find(key);
    if (it != pending_.end()) {
        if (!it->abandoned) return {};
        // Back in view before its download was dropped: wait for it again.
        pending_.erase(it);
    }
    // Entered before load() runs, since load() may finish within the call and remove the entry;
    // added afterwards, it would stay pending forever.
    pending_.insert(key, Pending{url, &store, false});
    detach(QStringLiteral("image loader"), load(key, url, &store, size, fit, devicePixelRatio));
    // The load may have finished within the call (a cached file still decodes off-thread,
    // so in practice only failures do).
    if (failed_.contains(url)) return {Status::failed, {}};
    return {};
}

// Each waiting request counted once in the store, so each needs its own abandon: a URL pending at
// two sizes gives two calls.
void ImageLoader::cancel(const QUrl& url) {
    QList<ImageStore*> stores;
    for (auto& pending : pending_) {
        if (pending.url == url && !pending.abandoned) {
            pending.abandoned = true;
            stores.append(pending.store);
        }
    }
    // Abandoning may resume the waiting loads at once, which edit pending_.
    for (ImageStore* store : stores) store->abandon(url);
}

namespace {

QCoro::Task<QImage> fetchAndDecode(ImageStore* store, QUrl url, QSizeF box, ImageFit fit,
                                   qreal devicePixelRatio) {
    const QString path = co_await store->getFile(url);
    QImage image = co_await decodeImageAsync(path, box, fit, devicePixelRatio);
    if (image.isNull()) throw ImageDecodeError(QStringLiteral("cannot decode %1").arg(path));
    co_return image;
}

}  // namespace

QCoro::Task<> ImageLoader::load(QString key, QUrl url, ImageStore* store, QSize size, ImageFit fit,
                                qreal devicePixelRatio) {
    QPointer<ImageLoader> self(this);
    QImage image;
    bool cancelled = false;
    try {
        image = co_await fetchAndDecode(store, url, QSizeF(size), fit, devicePixelRatio);
    } catch (const ImageFetchCancelled&) {
        cancelled = true;
    } catch (...) {
    }
    // The loader may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self) co_return;
    pending_.remove(key);
    // Neither failed nor announced, so a later request simply starts over.
    if (cancelled) co_return;
    if (image.isNull()) {
        failed_.insert(url);
    } else {
        auto pixmap = std::make_unique<QPixmap>(QPixmap::fromImage(image));
        pixmap->setDevicePixelRatio(devicePixelRatio);
        // A 1000x1000 image at 4 bytes a pixel costs 3906. The upper clamp matters because QCache
        // deletes an object costing more than its maximum at once, and the image would then be
        // decoded again on each request.
        const qint64 kib = qint64(image.sizeInBytes()) / 1024;
        pixmaps_.insert(key, pixmap.release(),
                        static_cast<qsizetype>(std::clamp<qint64>(kib, 1, pixmaps_.maxCost())));
    }
    emit ready(url);
}

}  // namespace kv
