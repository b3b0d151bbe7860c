#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <initializer_list>
#include <memory>

namespace kv {

// Images of the painted parts of cells, under a key naming everything they show. Shaping,
// wrapping and eliding text costs far more than drawing a pixmap, and a grid that scrolls
// or gets a narrowed list paints the same cards again. Bounded by bytes; emptied when the
// theme changes. UI thread only.
class PaintCache : public QObject {
public:
    static constexpr qint64 kBudgetBytes = 24LL * 1024 * 1024;

    [[nodiscard]] static PaintCache& shared();

    // A key of the texts a part shows, kept apart by a character no text holds.
    [[nodiscard]] static QString keyOf(std::initializer_list<QStringView> parts) {
        QString key;
        for (const QStringView part : parts) {
            key += part;
            key += kSeparator;
        }
        return key;
    }

    // Draws at `rect` (its top-left rounded to a whole pixel) what `paint(painter, area)`
    // draws into `area`, a rect of rect's size at the origin: from the cache when `key` (with
    // the size and pixel ratio) was painted before, else painting it now and keeping it.
    template <typename Paint>
    void draw(QPainter& painter, const QRectF& rect, const QString& key, Paint&& paint) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSize size = rect.size().toSize();
        if (size.isEmpty()) return;
        const QPoint at = rect.topLeft().toPoint();
        const QString full = key + kSeparator + QString::number(size.width()) + u'x' +
                             QString::number(size.height()) + u'@' + QString::number(dpr);
        if (const QImage* hit = images_.object(full)) {
            painter.drawImage(at, *hit);
            return;
        }
        // Images, not pixmaps: they need no window system, so the process-wide cache may
        // outlive the application object.
        auto image = std::make_unique<QImage>(size * dpr, QImage::Format_ARGB32_Premultiplied);
        image->setDevicePixelRatio(dpr);
        image->fill(Qt::transparent);
        {
            QPainter into(image.get());
            into.setRenderHints(painter.renderHints());
            paint(into, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        painter.drawImage(at, *image);
        const qint64 bytes = image->sizeInBytes();
        images_.insert(full, image.release(), bytes);
    }

    // The size `measure()` gives for `key`, measured once (text widths cost a shaping).
    template <typename Measure>
    [[nodiscard]] QSizeF sizeOf(const QString& key, Measure&& measure) {
        const auto found = sizes_.constFind(key);
        if (found != sizes_.cend()) return *found;
        if (sizes_.size() >= kMaxSizes) sizes_.clear();
        const QSizeF size = measure();
        sizes_.insert(key, size);
        return size;
    }

    void clear() {
        images_.clear();
        sizes_.clear();
    }
    [[nodiscard]] int count() const { return static_cast<int>(images_.count()); }

private:
    PaintCache();

    static constexpr QChar kSeparator{0x1F};

    static constexpr qsizetype kMaxSizes = 4096;

    QCache<QString, QImage> images_;
    QHash<QString, QSizeF> sizes_;
};

}  // namespace kv
