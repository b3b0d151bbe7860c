#pragma once

#include <QCache>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTransform>
#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <type_traits>

namespace kv {

// Images of the painted parts of cells, under a key naming everything they show. Shaping,
// wrapping and eliding text costs far more than drawing a pixmap, and a grid that scrolls
// or gets a narrowed list paints the same cards again. Bounded by bytes; emptied when the
// theme changes. UI thread only, but for the painting of the parts given to prepare().
class PaintCache : public QObject {
public:
    static constexpr qint64 kBudgetBytes = 8LL * 1024 * 1024;
    // What an idle window keeps (keepRecent()): about the parts of the cards it shows.
    static constexpr qint64 kIdleBytes = 2LL * 1024 * 1024;

    // A part drawn with draw() that can also be painted ahead: `paint` touches nothing but
    // what it owns (copies of its texts, fonts and colours), so it may run on any thread.
    struct Part {
        QRectF rect;
        QString key;
        std::function<void(QPainter&, const QRectF&)> paint;
    };

    [[nodiscard]] static PaintCache& shared();

    // A key of the texts a part shows, kept apart by a character no text holds.
    [[nodiscard]] static QString keyOf(std::initializer_list<QStringView> parts) {
        qsizetype length = 0;
        for (const QStringView part : parts) length += part.size() + 1;
        QString key;
        // Room for the size and pixel ratio that draw() adds: one allocation per key.
        key.reserve(length + kSizeRoom);
        for (const QStringView part : parts) {
            key += part;
            key += kSeparator;
        }
        return key;
    }

    // A number as a key part: its exact bits, which cost less to print than its digits.
    [[nodiscard]] static QString numberKey(qreal value) {
        QString key;
        appendNumber(key, std::bit_cast<quint64>(value), 36);
        return key;
    }

    // Draws at `rect` (its top-left rounded to a whole pixel) what `paint(painter, area)`
    // draws into `area`, a rect of rect's size at the origin: from the cache when `key` (with
    // the size and pixel ratio) was painted before, else painting it now and keeping it.
    template <typename Paint>
    void draw(QPainter& painter, const QRectF& rect, QString key, Paint&& paint) {
        const QSize size = rect.size().toSize();
        if (size.isEmpty()) return;
        drawImageOf(painter, rect.topLeft().toPoint(), size, QRectF(QPointF(0, 0), QSizeF(size)),
                    fullKey(std::move(key), size, ratioOf(painter)), paint);
    }
    // Whether draw() of `key` at `rect` in a painter of `dpr` draws from the cache.
    [[nodiscard]] bool holds(const QRectF& rect, QString key, qreal dpr) const {
        return images_.contains(fullKey(std::move(key), rect.size().toSize(), dpr));
    }

    // Paints the parts not held yet on worker threads, for painters of `dpr` and `hints`.
    // `wait`: the frame being painted needs them, so the calling thread paints its share too
    // and returns once all are held; else each lands as it is done, for the frames to come.
    void prepare(QList<Part> parts, qreal dpr, QPainter::RenderHints hints, bool wait);
    // `part` painted into an image of its own, as draw() would keep it; any thread.
    [[nodiscard]] static QImage paintPart(const Part& part, qreal dpr,
                                          QPainter::RenderHints hints) {
        const QSize size = part.rect.size().toSize();
        QImage image = blankPart(size, dpr);
        {
            QPainter into(&image);
            into.setRenderHints(hints);
            part.paint(into, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        return image;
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
        QString full;
        full.reserve(key.size() + 4 * 14 + kSizeRoom);
        full += key;
        full += kSeparator;
        for (const qreal value : {area.left(), area.top(), area.width(), area.height()}) {
            appendNumber(full, std::bit_cast<quint64>(value), 36);
            full += u',';
        }
        appendRatio(full, ratioOf(painter));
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
        const Elided shown = elide(font, text, width);
        elided_.insert(key, shown);
        return shown;
    }
    // The same measured now, on any thread (inside a part's painting).
    [[nodiscard]] static Elided elide(const QFont& font, const QString& text, qreal width) {
        const QFontMetricsF metrics(font);
        // Most texts fit: measured once, not elided and measured again.
        const qreal whole = metrics.horizontalAdvance(text);
        if (whole <= width) return {text, whole};
        Elided shown;
        shown.text = metrics.elidedText(text, Qt::ElideRight, width);
        shown.advance = metrics.horizontalAdvance(shown.text);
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

    // Copies `picture` (a QImage or a QPixmap) to `at`, pixel for pixel when the painter is
    // moved by whole pixels. Smoothing has nothing to smooth then, yet it keeps the raster
    // engine off its direct image blend (on a path that hands long runs of pixels to a thread
    // pool).
    template <typename Picture>
    static void blit(QPainter& painter, QPoint at, const Picture& picture) {
        const QTransform& world = painter.worldTransform();
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform) &&
                            world.type() <= QTransform::TxTranslate &&
                            world.dx() == std::floor(world.dx()) &&
                            world.dy() == std::floor(world.dy());
        if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if constexpr (std::is_same_v<Picture, QImage>) {
            painter.drawImage(at, picture);
        } else {
            painter.drawPixmap(at, picture);
        }
        if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }

    void clear() {
        images_.clear();
        sizes_.clear();
        elided_.clear();
        // What is being painted ahead now shows the old look: it is dropped as it lands.
        ++generation_;
        preparing_.clear();
    }
    [[nodiscard]] int count() const { return static_cast<int>(images_.count()); }
    [[nodiscard]] qint64 bytes() const { return images_.totalCost(); }
    // Drops the least recently drawn parts until those kept take at most `bytes`.
    void keepRecent(qint64 bytes) {
        images_.setMaxCost(bytes);
        images_.setMaxCost(kBudgetBytes);
    }

private:
    PaintCache();

    // Every cell of every frame builds its parts' keys: digits go in without a string each.
    static void appendNumber(QString& into, quint64 value, int base) {
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), value, base).ptr;
        into.append(QLatin1StringView(digits, end - digits));
    }
    static void appendRatio(QString& into, qreal dpr) {
        into += u'@';
        appendNumber(into, std::bit_cast<quint64>(dpr), 36);
    }
    // `key` with the size and pixel ratio of the image kept for it; appended in place when the
    // key was made with room for them (keyOf()).
    static QString fullKey(QString key, QSize size, qreal dpr) {
        QString full = std::move(key);
        full.reserve(full.size() + kSizeRoom);
        full += kSeparator;
        appendNumber(full, quint64(std::max(0, size.width())), 10);
        full += u'x';
        appendNumber(full, quint64(std::max(0, size.height())), 10);
        appendRatio(full, dpr);
        return full;
    }
    static qreal ratioOf(const QPainter& painter) {
        return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    }
    static QImage blankPart(QSize size, qreal dpr) {
        // Images, not pixmaps: they need no window system, so the process-wide cache may
        // outlive the application object (and workers may paint them).
        QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        return image;
    }
    void keep(const QString& full, QImage image) {
        const qint64 bytes = image.sizeInBytes();
        images_.insert(full, new QImage(std::move(image)), bytes);
    }

    // Draws the image kept under `full` at `at`, painting it first into an image of `size`
    // when there is none.
    template <typename Paint>
    void drawImageOf(QPainter& painter, QPoint at, QSize size, const QRectF& area,
                     const QString& full, Paint& paint) {
        const qreal dpr = ratioOf(painter);
        if (const QImage* hit = images_.object(full)) {
            blit(painter, at, *hit);
            return;
        }
        QImage image = blankPart(size, dpr);
        {
            QPainter into(&image);
            into.setRenderHints(painter.renderHints());
            paint(into, area);
        }
        blit(painter, at, image);
        keep(full, std::move(image));
    }

    static constexpr QChar kSeparator{0x1F};
    // What fullKey() adds at most: a separator, "WxH" and "@" with a ratio's 13 digits.
    static constexpr qsizetype kSizeRoom = 40;

    static constexpr qsizetype kMaxSizes = 4096;

    QCache<QString, QImage> images_;
    QHash<QString, QSizeF> sizes_;
    QHash<QString, Elided> elided_;
    // Parts painted ahead, not landed yet, and the looks they belong to.
    QSet<QString> preparing_;
    quint64 generation_ = 0;
};

}  // namespace kv
