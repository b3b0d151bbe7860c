#pragma once

// The posters the upload forms show of picked files. A picked file is often a camera's photo
// (4000 x 6000 takes a quarter of a second to decode), so each is decoded on the thread pool,
// at the size its box shows it, and kept: a form asks again only for a new file or a new box
// size. UI thread only; the decodes themselves run on the pool.

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

class PosterThumbnails {
public:
    // The one the forms share.
    [[nodiscard]] static PosterThumbnails& shared();

    explicit PosterThumbnails(qint64 maxBytes = 64LL * 1024 * 1024);

    // `path` decoded to cover `pixels` (device pixels; never above the file's own size) when
    // kept, else a null image.
    [[nodiscard]] QImage find(const QString& path, QSize pixels);
    // That decode, started on the pool, or the one of the same file and size already running.
    // Its image is null when the file is no image. Hand the result to keep().
    [[nodiscard]] QFuture<QImage> decode(const QString& path, QSize pixels);
    // Keeps a finished decode for find(); the oldest go first past the byte budget.
    void keep(const QString& path, QSize pixels, const QImage& image);

    // Decodes started so far; what a test counts.
    [[nodiscard]] int decodeCount() const { return decodes_; }
    void clear();

private:
    struct Key {
        QString path;
        QSize pixels;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.path, key.pixels.width(), key.pixels.height());
    }

    QCache<Key, QImage> images_;
    QHash<Key, QFuture<QImage>> running_;
    int decodes_ = 0;
};
