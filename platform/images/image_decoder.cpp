/*
 * Reads an image file at about the size it is drawn at, to spare the memory of full-size pixels.
 * The target size is worked out from the file's size and orientation and set on the reader before
 * it reads.
 */
#include "platform/images/image_decoder.h"

#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace kv {

QImage decodeImageFile(const QString& path, const QSizeF& box, ImageFit fit,
                       qreal devicePixelRatio) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize source = reader.size();
    if (source.isValid() &&
        reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) {
        // The reader reports the stored size. A photo stored as 4000x3000 with a quarter turn is
        // shown as 3000x4000, and the box applies to that shape.
        source.transpose();
    }
    if (source.isValid() && (box.width() > 0 || box.height() > 0)) {
        const QSize target = decodeSize(source, box, fit, devicePixelRatio);
        if (target != source) {
            // The reader scales before the orientation is applied.
            const bool turned =
                reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
            reader.setScaledSize(turned ? target.transposed() : target);
        }
    }
    return reader.read();
}

QFuture<QImage> decodeImageAsync(const QString& path, const QSizeF& box, ImageFit fit,
                                 qreal devicePixelRatio) {
    // Captures copies, as the job can outlive the caller's arguments.
    return QtConcurrent::run([path, box, fit, devicePixelRatio] {
        return decodeImageFile(path, box, fit, devicePixelRatio);
    });
}

}  // namespace kv
