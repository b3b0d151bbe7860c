#include "app/widgets/uploads/poster_cover.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <cmath>

#include "app/widgets/uploads/poster_thumbnails.h"
#include "platform/async/async.h"

namespace {

// A decoded picture keeps its file's proportions: it covers `pixels` at full sharpness when
// it is at least as large on both sides.
bool covers(QSize decoded, QSize pixels) {
    return decoded.width() >= pixels.width() && decoded.height() >= pixels.height();
}

QPixmap coverPixmap(const QImage& decoded, QSize pixels, qreal ratio) {
    const QSize cover = decoded.size().scaled(pixels, Qt::KeepAspectRatioByExpanding);
    const QImage fitted = cover == decoded.size() ? decoded
                                                  : decoded.scaled(cover, Qt::IgnoreAspectRatio,
                                                                   Qt::SmoothTransformation);
    const QPoint corner((cover.width() - pixels.width()) / 2,
                        (cover.height() - pixels.height()) / 2);
    QPixmap out = QPixmap::fromImage(fitted.copy(QRect(corner, pixels)));
    out.setDevicePixelRatio(ratio);
    return out;
}

}  // namespace

PosterCover::PosterCover(QWidget* box) : QObject(box), box_(box) {
    box_->installEventFilter(this);
}

void PosterCover::setPath(const QString& path) {
    if (path == path_) return;
    path_ = path;
    ++generation_;
    fetching_ = false;
    failed_ = false;
    whole_ = false;
    decoded_ = QImage();
    pixmap_ = QPixmap();
    refit();
    emit changed();
}

bool PosterCover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::Resize) {
        const QSize before = pixmap_.size();
        refit();
        if (pixmap_.size() != before) emit changed();
    }
    return false;
}

QSize PosterCover::boxPixels() const {
    const qreal ratio = box_->devicePixelRatioF();
    return QSize(int(std::ceil(box_->width() * ratio)), int(std::ceil(box_->height() * ratio)));
}

void PosterCover::refit() {
    const QSize pixels = boxPixels();
    if (path_.isEmpty() || failed_ || pixels.isEmpty()) return;
    if (!pixmap_.isNull() && pixmap_.size() == pixels) return;
    if (const QImage kept = PosterThumbnails::shared().find(path_, pixels); !kept.isNull())
        adopt(kept, pixels);
    // Until a decode at a larger size arrives, the one there is scaled to the box.
    if (!decoded_.isNull()) {
        pixmap_ = coverPixmap(decoded_, pixels, box_->devicePixelRatioF());
        if (whole_ || covers(decoded_.size(), pixels)) return;
    }
    if (fetching_) return;  // the running decode's end looks at the size again
    fetching_ = true;
    kv::detach(QStringLiteral("poster thumbnail"), fetch(path_, pixels, generation_));
}

void PosterCover::adopt(const QImage& decoded, QSize askedFor) {
    decoded_ = decoded;
    // A decode stops at the file's own size: short of what was asked, it is the whole picture.
    whole_ = !covers(decoded.size(), askedFor);
}

QCoro::Task<> PosterCover::fetch(QString path, QSize pixels, int generation) {
    QPointer<PosterCover> self(this);
    PosterThumbnails& thumbnails = PosterThumbnails::shared();
    // Named: the future must outlive the wait.
    QFuture<QImage> decoding = thumbnails.decode(path, pixels);
    const QImage image = co_await decoding;
    // Kept even when the box has gone meanwhile: the next box to show the file finds it.
    thumbnails.keep(path, pixels, image);
    if (!self || generation != generation_) co_return;
    fetching_ = false;
    if (image.isNull()) {
        failed_ = true;
        pixmap_ = QPixmap();
    } else {
        adopt(image, pixels);
        // Fitted again: the box may have changed size while the decode ran.
        pixmap_ = QPixmap();
        refit();
    }
    emit changed();
}
