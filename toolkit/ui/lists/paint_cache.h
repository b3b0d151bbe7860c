#pragma once

#include <QCache>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace kv {

// Images of the painted parts of cells, under a key naming everything they show. Shaping,
// wrapping and eliding text costs far more than drawing a pixmap, and a grid that scrolls
// or gets a narrowed list paints the same cards again. Bounded by bytes; emptied when the
// theme changes. UI thread only.
class PaintCache : public QObject {
public:
    static constexpr qint64 kBudgetBytes = 8LL * 1024 * 1024;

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

    // A number as a key part: its exact bits, which cost less to print than its digits.
    [[nodiscard]] static QString numberKey(qreal value) {
        return QString::number(std::bit_cast<quint64>(value), 36);
    }

    // Draws at `rect` (its top-left rounded to a whole pixel) what `paint(painter, area)`
    // draws into `area`, a rect of rect's size at the origin: from the cache when `key` (with
    // the size and pixel ratio) was painted before, else painting it now and keeping it.
    template <typename Paint>
    void draw(QPainter& painter, const QRectF& rect, const QString& key, Paint&& paint) {
        const QSize size = rect.size().toSize();
        if (size.isEmpty()) return;
        const QString full = key + kSeparator + QString::number(size.width()) + u'x' +
                             QString::number(size.height());
        drawImageOf(painter, rect.topLeft().toPoint(), size, QRectF(QPointF(0, 0), QSizeF(size)),
                    full, paint);
    }

    // As draw(), but the part lands on exactly the pixels that painting it straight into
    // `painter` would cover, fractions of a pixel included (for a painter moved by whole
    // pixels): `area` is rect shifted into the whole pixels around it. For parts whose edges
    // must not move, such as rounded posters.
    template <typename Paint>
    void drawInPlace(QPainter& painter, const QRectF& rect, const QString& key, Paint&& paint) {
        if (rect.isEmpty()) return;
        const QPointF origin(std::floor(rect.left()), std::floor(rect.top()));
        const QRectF area(rect.topLeft() - origin, rect.size());
        const QSize size(int(std::ceil(area.right())), int(std::ceil(area.bottom())));
        QString full = key;
        full += kSeparator;
        for (const qreal value : {area.left(), area.top(), area.width(), area.height()}) {
            full += numberKey(value);
            full += u',';
        }
        drawImageOf(painter, origin.toPoint(), size, area, full, paint);
    }

    // `text` elided at its end to fit `width` in `font`, and the width of what is shown;
    // measured once per font, text and width (each measurement costs a shaping).
    struct Elided {
        QString text;
        qreal advance = 0;
    };
    [[nodiscard]] Elided elided(const QFont& font, const QString& text, qreal width) {
        QString key = font.key();
        key += kSeparator;
        key += numberKey(width);
        key += kSeparator;
        key += text;
        const auto found = elided_.constFind(key);
        if (found != elided_.cend()) return *found;
        if (elided_.size() >= kMaxSizes) elided_.clear();
        const QFontMetricsF metrics(font);
        Elided shown;
        shown.text = metrics.elidedText(text, Qt::ElideRight, width);
        shown.advance = metrics.horizontalAdvance(shown.text);
        elided_.insert(key, shown);
        return shown;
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
        elided_.clear();
    }
    [[nodiscard]] int count() const { return static_cast<int>(images_.count()); }

private:
    PaintCache();

    // Draws the image kept under `key` (and the pixel ratio) at `at`, painting it first into
    // an image of `size` when there is none.
    template <typename Paint>
    void drawImageOf(QPainter& painter, QPoint at, QSize size, const QRectF& area,
                     const QString& key, Paint& paint) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QString full = key + u'@' + numberKey(dpr);
        if (const QImage* hit = images_.object(full)) {
            blit(painter, at, *hit);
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
            paint(into, area);
        }
        blit(painter, at, *image);
        const qint64 bytes = image->sizeInBytes();
        images_.insert(full, image.release(), bytes);
    }

    // Copies `image` to `at`, pixel for pixel when the painter is moved by whole pixels.
    // Smoothing has nothing to smooth then, yet it keeps the raster engine off its direct
    // image blend (on a path that hands long runs of pixels to a thread pool).
    static void blit(QPainter& painter, QPoint at, const QImage& image) {
        const QTransform& world = painter.worldTransform();
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform) &&
                            world.type() <= QTransform::TxTranslate &&
                            world.dx() == std::floor(world.dx()) &&
                            world.dy() == std::floor(world.dy());
        if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(at, image);
        if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }

    static constexpr QChar kSeparator{0x1F};

    static constexpr qsizetype kMaxSizes = 4096;

    QCache<QString, QImage> images_;
    QHash<QString, QSizeF> sizes_;
    QHash<QString, Elided> elided_;
};

}  // namespace kv
