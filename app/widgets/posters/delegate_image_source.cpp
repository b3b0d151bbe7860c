#include "app/widgets/posters/delegate_image_source.h"

#include <QAbstractItemView>
#include <QCoroFuture>
#include <QEvent>
#include <QScrollBar>
#include <QUrl>
#include <QtConcurrent>
#include <algorithm>
#include <vector>

#include "app/widgets/image_type.h"
#include "app/widgets/posters/poster_painting.h"
#include "platform/async/async.h"
#include "platform/images/image_decoder.h"
#include "platform/images/image_store.h"
#include "toolkit/ui/controls/skeleton.h"

namespace {
// How soon after a scroll or a new request the source looks for cells gone from the screen:
// often enough that a fast scroll leaves no long queue behind, seldom enough to cost nothing.
constexpr std::chrono::milliseconds kSweepDelay(100);
// How long a view stays hidden before it gives up its extra images: a catalogue grid hides
// behind its skeleton for the few milliseconds of every search pass.
constexpr std::chrono::milliseconds kHiddenTrimDelay(1000);
// A view's kept images: this many viewports' worth of pixels while it shows, so that a
// scroll back a little finds its images; at least this many bytes for a small view.
constexpr qint64 kViewportsKept = 3;
constexpr qint64 kLeastBudgetBytes = 4LL * 1024 * 1024;

// The URL of an entry's key "<url>|<width>x<height>"; the size is the part after the last "|".
QString urlOf(const QString& key) {
    return key.left(key.lastIndexOf(u'|'));
}

// The image decoded covering `box` and finished in `shape` when there is one, on the pool.
QFuture<QImage> decodeShaped(const QString& path, const QSizeF& box, qreal dpr,
                             const std::optional<DelegateImageSource::Shape>& shape) {
    if (!shape) return kv::decodeImageAsync(path, box, kv::ImageFit::cover, dpr);
    return QtConcurrent::run([path, box, dpr, shape = *shape] {
        const QImage image = kv::decodeImageFile(path, box, kv::ImageFit::cover, dpr);
        return image.isNull()
                   ? image
                   : PosterPainting::shapedImage(image, box, shape.radius, shape.alignment);
    });
}

bool isWebUrl(const QString& url) {
    return url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
}
}  // namespace

DelegateImageSource::DelegateImageSource(kv::ImageStore& store, QAbstractItemView* view,
                                         QString errorImage)
    : QObject(view), store_(&store), view_(view), errorImage_(std::move(errorImage)) {
    // Loading cells pulse; the shared pulse runs only while some image is on its way.
    connect(&kv::SkeletonPulse::shared(), &kv::SkeletonPulse::changed, this, [this] {
        if (pending_ == 0 || !view_) return;
        for (const Entry& entry : std::as_const(entries_)) {
            if (entry.image.status != Status::loading) continue;
            for (const QPersistentModelIndex& index : entry.waiters) {
                if (index.isValid()) view_->update(index);
            }
        }
    });
    sweep_.setSingleShot(true);
    sweep_.setInterval(kSweepDelay);
    connect(&sweep_, &QTimer::timeout, this, &DelegateImageSource::sweep);
    hiddenTrim_.setSingleShot(true);
    hiddenTrim_.setInterval(kHiddenTrimDelay);
    connect(&hiddenTrim_, &QTimer::timeout, this, [this] {
        if (view_ && !view_->isVisible()) trimTo(std::max(kLeastBudgetBytes, 2 * viewportBytes_));
    });
    if (view) {
        watched_ = view;
        view->installEventFilter(this);
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &DelegateImageSource::scheduleSweep);
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &DelegateImageSource::scheduleSweep);
    }
}

DelegateImageSource::~DelegateImageSource() {
    if (pending_ > 0) kv::SkeletonPulse::shared().release();
}

DelegateImageSource::Image DelegateImageSource::image(const QString& url, const QSizeF& box,
                                                      const QModelIndex& index) {
    const QSize whole = box.toSize();
    const QString key =
        url + u'|' + QString::number(whole.width()) + u'x' + QString::number(whole.height());
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        found->lastUse = ++clock_;
        if (found->image.status == Status::loading &&
            !found->waiters.contains(QPersistentModelIndex(index))) {
            found->waiters.append(QPersistentModelIndex(index));
        }
        return found->image;
    }
    // A new size replaces the URL's images of other sizes (the row was resized), so that
    // the source keeps one decoded image per card.
    const QStringList others = keysOfUrl_.value(url);
    for (const QString& other : others) {
        const auto it = entries_.find(other);
        if (it != entries_.end() && it->image.status != Status::loading) erase(it);
    }
    keysOfUrl_[url].append(key);
    Entry entry;
    entry.lastUse = ++clock_;
    entry.waiters.append(QPersistentModelIndex(index));
    entry.ticket = nextTicket_++;
    const quint64 ticket = entry.ticket;
    entries_.insert(key, entry);
    setPending(pending_ + 1);
    const qreal dpr = view_ ? view_->devicePixelRatioF() : 1.0;
    // Asked while a frame paints: the fetch and decode start once it is on screen.
    if (queued_.isEmpty()) QTimer::singleShot(0, this, &DelegateImageSource::startQueued);
    queued_.append({key, ticket, url, box, dpr});
    // New cells came into view: others may have left it.
    if (isWebUrl(url)) scheduleSweep();
    return entries_.value(key).image;
}

std::optional<DelegateImageSource::Status> DelegateImageSource::statusOf(const QString& url) const {
    for (const QString& key : keysOfUrl_.value(url)) {
        const auto found = entries_.constFind(key);
        if (found != entries_.cend()) return found->image.status;
    }
    return std::nullopt;
}

void DelegateImageSource::startQueued() {
    const QList<Queued> queued = std::exchange(queued_, {});
    for (const Queued& load : queued) {
        // Given up before it started (a new list, a size replaced).
        if (!isCurrent(load.key, load.ticket)) continue;
        kv::detach(QStringLiteral("DelegateImageSource"),
                   this->load(load.key, load.ticket, load.url, load.box, load.dpr));
    }
}

bool DelegateImageSource::isCurrent(const QString& key, quint64 ticket) const {
    const auto found = entries_.constFind(key);
    return found != entries_.cend() && found->ticket == ticket;
}

QCoro::Task<> DelegateImageSource::load(QString key, quint64 ticket, QString url, QSizeF box,
                                        qreal dpr) {
    QPointer<DelegateImageSource> self(this);
    QString path;
    // A bundled picture is read from the app's resources, never fetched.
    if (url.startsWith(QLatin1String("assets/")) || url.startsWith(QLatin1String(":/"))) {
        path = assetResourcePath(url);
    } else if (!url.isEmpty() && store_) {
        setFetching(key, ticket, true);
        try {
            path = co_await store_->getFile(QUrl(url));
        } catch (const std::exception&) {
            // Shown as the error image, not logged: a broken poster is no event.
        }
        // Given up meanwhile (its cells left the screen): nothing to decode or show.
        if (!self || !isCurrent(key, ticket)) co_return;
        setFetching(key, ticket, false);
    }
    QImage decoded;
    const std::optional<Shape> shape = shape_;
    if (!path.isEmpty()) {
        decoded = co_await decodeShaped(path, box, dpr, shape);
        if (!self) co_return;
    }
    if (!decoded.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(decoded);
        pixmap.setDevicePixelRatio(dpr);
        finish(key, ticket, {Status::shown, pixmap, {}, shape});
        co_return;
    }
    QImage error = co_await kv::decodeImageAsync(assetResourcePath(errorImage_), box,
                                                 kv::ImageFit::contain, dpr);
    if (!self) co_return;
    QPixmap pixmap = QPixmap::fromImage(error);
    pixmap.setDevicePixelRatio(dpr);
    // The card around the error image takes its edge colour, so it reads as one picture.
    const QColor backdrop = error.isNull() ? QColor() : error.pixelColor(0, 0);
    finish(key, ticket, {Status::failed, pixmap, backdrop, std::nullopt});
}

void DelegateImageSource::setFetching(const QString& key, quint64 ticket, bool fetching) {
    auto found = entries_.find(key);
    if (found != entries_.end() && found->ticket == ticket) found->fetching = fetching;
}

void DelegateImageSource::finish(const QString& key, quint64 ticket, Image image) {
    auto found = entries_.find(key);
    if (found == entries_.end() || found->ticket != ticket) return;
    found->image = std::move(image);
    const QPixmap& pixmap = found->image.pixmap;
    found->bytes = qint64(pixmap.width()) * pixmap.height() * std::max(pixmap.depth(), 8) / 8;
    keptBytes_ += found->bytes;
    if (view_) {
        const QSize size = view_->viewport()->size();
        const qreal dpr = view_->devicePixelRatioF();
        viewportBytes_ = qint64(qreal(size.width()) * dpr) * qint64(qreal(size.height()) * dpr) * 4;
    }
    const QList<QPersistentModelIndex> waiters = std::exchange(found->waiters, {});
    setPending(pending_ - 1);
    if (view_) {
        for (const QPersistentModelIndex& index : waiters) {
            if (index.isValid()) view_->update(index);
        }
    }
    emit imageReady(urlOf(key));
    // Some slack over the budget, so that trimming runs once per few images, not per image.
    const qint64 budget = budgetBytes();
    if (keptBytes_ > budget + budget / 4) trimTo(budget);
}

qint64 DelegateImageSource::budgetBytes() const {
    return std::max(kLeastBudgetBytes, kViewportsKept * viewportBytes_);
}

bool DelegateImageSource::eventFilter(QObject* watched, QEvent* event) {
    // A view hidden for a while keeps the images it painted last, so that it shows whole
    // again at once: two viewports' worth, as the cells cut by its edges count whole.
    if (watched == watched_ && event->type() == QEvent::Hide) hiddenTrim_.start();
    if (watched == watched_ && event->type() == QEvent::Show) hiddenTrim_.stop();
    return QObject::eventFilter(watched, event);
}

void DelegateImageSource::trimTo(qint64 bytes) {
    if (keptBytes_ <= bytes) return;
    std::vector<std::pair<quint64, QString>> loaded;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        if (it->image.status != Status::loading) loaded.emplace_back(it->lastUse, it.key());
    }
    std::sort(loaded.begin(), loaded.end());
    for (const auto& [lastUse, key] : loaded) {
        if (keptBytes_ <= bytes) break;
        erase(entries_.find(key));
    }
}

DelegateImageSource::Entries::iterator DelegateImageSource::erase(Entries::iterator it) {
    const QString url = urlOf(it.key());
    const auto keys = keysOfUrl_.find(url);
    if (keys != keysOfUrl_.end()) {
        keys->removeOne(it.key());
        if (keys->isEmpty()) keysOfUrl_.erase(keys);
    }
    if (it->image.status == Status::loading) setPending(pending_ - 1);
    keptBytes_ -= it->bytes;
    return entries_.erase(it);
}

void DelegateImageSource::setPending(int pending) {
    if (pending_ == 0 && pending > 0) kv::SkeletonPulse::shared().hold();
    if (pending_ > 0 && pending == 0) kv::SkeletonPulse::shared().release();
    pending_ = pending;
}

void DelegateImageSource::scheduleSweep() {
    if (!sweep_.isActive()) sweep_.start();
}

void DelegateImageSource::sweep() {
    // A hidden view paints nothing; its requests wait until it shows again.
    if (!view_ || !store_ || !view_->isVisible() || pending_ == 0) return;
    const QRegion shown = view_->viewport()->visibleRegion();
    for (auto it = entries_.begin(); it != entries_.end();) {
        const QString url = urlOf(it.key());
        // Only a load still waiting for its file is given up: one that is decoding costs
        // nothing more, and abandoning its URL could cancel another entry's download.
        if (it->image.status != Status::loading || !it->fetching || !isWebUrl(url)) {
            ++it;
            continue;
        }
        const bool onScreen =
            std::any_of(it->waiters.cbegin(), it->waiters.cend(), [&](const auto& index) {
                return index.isValid() && shown.intersects(view_->visualRect(index));
            });
        if (onScreen) {
            ++it;
            continue;
        }
        // A queued download nobody else wants is dropped by the store; one that runs
        // completes into the disk cache, so that coming back costs no second download.
        store_->abandon(QUrl(url));
        it = erase(it);
    }
}
