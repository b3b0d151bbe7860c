#pragma once

#include <QFuture>
#include <QImage>
#include <QSizeF>
#include <QString>

#include "platform/images/image_fit.h"

namespace kv {

// Decodes the image file at `path` (a file or a ":/" resource) at the size it is drawn at:
// fitted into `box` logical pixels at `devicePixelRatio`, never above its own size. An
// empty box decodes the full image. A null image when the file is unreadable. Any thread.
[[nodiscard]] QImage decodeImageFile(const QString& path, const QSizeF& box, ImageFit fit,
                                     qreal devicePixelRatio);

// The same on the thread pool; co_await the future on the UI thread.
[[nodiscard]] QFuture<QImage> decodeImageAsync(const QString& path, const QSizeF& box, ImageFit fit,
                                               qreal devicePixelRatio);

}  // namespace kv
