/*
 * Decodes poster files on the thread pool and keeps the results by path and pixel size, so one
 * file may have several entries. Callers try find first, then decode, and hand the finished image
 * to keep, which ends the key's time in running_.
 */
#include "app/widgets/uploads/poster_thumbnails.h"

#include <QtConcurrent/QtConcurrentRun>

#include "platform/images/image_decoder.h"

PosterThumbnails& PosterThumbnails::shared() {
    static PosterThumbnails thumbnails;
    return thumbnails;
}

PosterThumbnails::PosterThumbnails(qint64 maxBytes) : images_(maxBytes) {}

QImage PosterThumbnails::find(const QString& path, QSize pixels) {
    const QImage* image = images_.object(Key{path, pixels});
    return image ? *image : QImage();
}

QFuture<QImage> PosterThumbnails::decode(const QString& path, QSize pixels) {
    const Key key{path, pixels};
    // Boxes asking for the same picture share one decode.
    if (const auto running = running_.constFind(key); running != running_.cend()) return *running;
    ++decodes_;
    // An exception must not reach the pool's thread; a file that fails shows as no image.
    QFuture<QImage> decoding = QtConcurrent::run([path, pixels] {
        try {
            return kv::decodeImageFile(path, QSizeF(pixels), kv::ImageFit::cover, 1.0);
        } catch (...) {
            return QImage();
        }
    });
    running_.insert(key, decoding);
    return decoding;
}

void PosterThumbnails::keep(const QString& path, QSize pixels, const QImage& image) {
    const Key key{path, pixels};
    // Done even for a null image, so that a failed file can be decoded again later.
    running_.remove(key);
    if (image.isNull() || images_.contains(key)) return;
    images_.insert(key, new QImage(image), image.sizeInBytes());
}

void PosterThumbnails::clear() {
    images_.clear();
    // Forgets the futures without stopping their decodes.
    running_.clear();
}
