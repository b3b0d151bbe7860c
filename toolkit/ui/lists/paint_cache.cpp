#include "toolkit/ui/lists/paint_cache.h"

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

namespace {

// Its own pool: image decodes and file writes queued on the global one never keep a frame
// waiting for its parts.
QThreadPool& paintPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;  // lives for the process, like the cache
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 6));
        // Each thread holds fonts and glyph caches of its own: kept warm while the user
        // scrolls (a thread's first icon costs it milliseconds of font loading).
        made->setExpiryTimeout(10000);
        return made;
    }();
    return *pool;
}

// Parts that this thread and helpers on the pool take one after another: a helper the busy
// machine keeps waiting only leaves more to the others, and nobody waits for a helper that
// has not begun.
struct Batch {
    QList<PaintCache::Part> parts;
    QStringList keys;
    qreal dpr = 1;
    QPainter::RenderHints hints;
    std::vector<QImage> images;
    std::atomic<qsizetype> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    qsizetype done = 0;

    // Paints the next part not taken yet; false when none is left.
    template <typename Landed>
    bool paintNext(Landed&& landed) {
        const qsizetype i = next.fetch_add(1);
        if (i >= parts.size()) return false;
        landed(i, PaintCache::paintPart(std::as_const(parts)[i], dpr, hints));
        return true;
    }
};

}  // namespace

PaintCache& PaintCache::shared() {
    static PaintCache cache;
    return cache;
}

PaintCache::PaintCache() : images_(kBudgetBytes) {
    // Cached parts carry the colours of the theme they were painted in.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] { clear(); });
}

void PaintCache::prepare(QList<Part> parts, qreal dpr, QPainter::RenderHints hints, bool wait) {
    auto batch = std::make_shared<Batch>();
    batch->dpr = dpr;
    batch->hints = hints;
    for (Part& part : parts) {
        const QSize size = part.rect.size().toSize();
        if (size.isEmpty()) continue;
        QString full = fullKey(part.key, size, dpr);
        if (images_.contains(full) || preparing_.contains(full) || batch->keys.contains(full)) {
            continue;
        }
        batch->keys.append(std::move(full));
        batch->parts.append(std::move(part));
    }
    const qsizetype count = batch->parts.size();
    if (count == 0) return;
    // A helper's wake-up costs this thread a system call: each takes a few parts at least.
    const int helpers =
        int(std::min<qsizetype>(paintPool().maxThreadCount(), wait ? count / 3 : (count + 3) / 4));
    if (wait) {
        batch->images.resize(size_t(count));
        const auto landed = [&batch = *batch](qsizetype i, QImage image) {
            batch.images[size_t(i)] = std::move(image);
            const std::lock_guard lock(batch.mutex);
            if (++batch.done == batch.parts.size()) batch.allDone.notify_all();
        };
        for (int i = 0; i < helpers; ++i) {
            paintPool().start([batch, landed] {
                while (batch->paintNext(landed)) {
                }
            });
        }
        while (batch->paintNext(landed)) {
        }
        std::unique_lock lock(batch->mutex);
        batch->allDone.wait(lock, [&] { return batch->done == count; });
        lock.unlock();
        for (qsizetype i = 0; i < count; ++i) {
            keep(batch->keys[i], std::move(batch->images[size_t(i)]));
        }
        return;
    }
    for (const QString& key : std::as_const(batch->keys)) preparing_.insert(key);
    const quint64 generation = generation_;
    for (int i = 0; i < helpers; ++i) {
        paintPool().start([this, batch, generation] {
            // What a helper painted lands at once, after its last part.
            QList<std::pair<QString, QImage>> painted;
            while (batch->paintNext([&](qsizetype at, QImage image) {
                painted.append({std::as_const(batch->keys)[at], std::move(image)});
            })) {
            }
            QMetaObject::invokeMethod(
                this,
                [this, painted = std::move(painted), generation]() mutable {
                    if (generation != generation_) return;
                    for (auto& [key, image] : painted) {
                        preparing_.remove(key);
                        if (!images_.contains(key)) keep(key, std::move(image));
                    }
                },
                Qt::QueuedConnection);
        });
    }
}

}  // namespace kv
