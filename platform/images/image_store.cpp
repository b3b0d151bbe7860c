/*
 * Turns web addresses into local image files, downloading what the index lacks or holds only in a
 * stale copy. getFile answers from the index or joins a Flight, the shared state of one download;
 * pump starts queued flights, run settles each one and wakes its waiters, and download does the
 * fetching, checking and storing. The index, the flights, the queue and the running count belong
 * to the UI thread, and only the write of a body goes to a worker. The store can be destroyed
 * during a wait, so code that resumes checks a QPointer before it touches members.
 */
#include "platform/images/image_store.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QtConcurrent>
#include <algorithm>
#include <stdexcept>

#include "platform/async/async.h"
#include "platform/images/image_cache.h"
#include "platform/images/image_errors.h"
#include "platform/log/log.h"
#include "platform/net/http_exchange.h"

namespace kv {

namespace {

constexpr auto kSaveDelay = std::chrono::seconds(2);
constexpr auto kTransferTimeout = std::chrono::seconds(30);
constexpr qint64 kMaxImageBytes = 64LL * 1024 * 1024;

// The key becomes a folder name and the index name a file name, so "a/b" or ".." would lead out of
// the cache folder; "a..b" is a plain name and passes.
bool isValidStoreKey(const QString& key) {
    return !key.isEmpty() && !key.contains(u'/') && !key.contains(u'\\') &&
           !key.contains(QChar(0)) && key != u"." && key != u"..";
}

// Gives waiters a signal to wait on while Flight stays a plain struct. Being a Q_OBJECT class in a
// .cpp, it needs the moc include at the end.
class FlightNotifier : public QObject {
    Q_OBJECT
signals:
    void finished();
};

}  // namespace

// Held by its waiters, the queue, the flight table and run(), so it lives as long as the last of
// them. Either path or error is set before done.
struct ImageStore::Flight {
    QString key;
    // Raised by each getFile that joins and lowered by abandon; it no longer matters once started
    // is true.
    int interest = 0;
    bool started = false;
    bool done = false;
    QString path;
    std::exception_ptr error;
    FlightNotifier notifier;
};

ImageStore::ImageStore(ImageCache& cache, ImageStoreConfig config)
    : cache_(cache),
      config_(std::move(config)),
      folder_(cache.folder() + u'/' + config_.key),
      index_(folder_ + u'/' + config_.indexName + QStringLiteral(".json")) {
    if (!isValidStoreKey(config_.key) || !isValidStoreKey(config_.indexName)) {
        throw std::invalid_argument("an image store key or index name must be a plain name");
    }
    config_.maxObjects = std::max(1, config_.maxObjects);
    // With a limit of 0, pump would start nothing and each waiter would hang.
    config_.maxConcurrentDownloads = std::max(1, config_.maxConcurrentDownloads);
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kSaveDelay);
    connect(&saveTimer_, &QTimer::timeout, this, &ImageStore::flushIndex);
    open();
}

ImageStore::~ImageStore() {
    // An active timer means changes that are not on disk yet.
    if (saveTimer_.isActive()) flushIndex();
}

// Makes index and folder agree in both directions: entries without a file are dropped first, then
// files without an entry are deleted.
void ImageStore::open() {
    QDir().mkpath(folder_);
    index_.load();
    bool changed = false;
    // entries() returns a copy, so removing from the index inside the loop is fine.
    for (const auto& entry : index_.entries()) {
        if (!QFile::exists(pathOf(entry.file))) {
            index_.remove(entry.url);
            changed = true;
        }
    }
    // Whatever the index does not name (files of a crashed run, unfinished temporaries) goes.
    const QString indexFile = QFileInfo(index_.path()).fileName();
    QSet<QString> known;
    for (const auto& entry : index_.entries()) known.insert(entry.file);
    const auto names = QDir(folder_).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (name != indexFile && !known.contains(name)) QFile::remove(folder_ + u'/' + name);
    }
    // Needed when the limit is lower than in the last run: 1200 entries under a limit of 1000 lose
    // the 200 least recently used.
    while (index_.size() > config_.maxObjects) {
        evict({});
        changed = true;
    }
    if (changed) scheduleSave();
}

// This text is the index key and the input of the file name, and download() parses it back into
// the URL, so its form must stay stable between runs.
QString ImageStore::keyOf(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded);
}

QString ImageStore::pathOf(const QString& file) const {
    return folder_ + u'/' + file;
}

// The comparison is strict: with a 30-day period, a file is stale from exactly 30 days after its
// fetch.
bool ImageStore::isFresh(const ImageIndexEntry& entry) const {
    return entry.fetchedAt.addSecs(config_.stalePeriod.count()) > cache_.now();
}

void ImageStore::touch(ImageIndexEntry& entry) {
    index_.markUsed(entry.url, cache_.now());
    scheduleSave();
}

std::optional<QString> ImageStore::cachedPath(const QUrl& url) const {
    const ImageIndexEntry* entry = index_.find(keyOf(url));
    if (!entry) return std::nullopt;
    return pathOf(entry->file);
}

// A QCoro task runs up to its first wait inside the call, so the flight is registered before a
// second caller can ask for the same URL.
QCoro::Task<QString> ImageStore::getFile(QUrl url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
        throw ImageFetchError(
            QStringLiteral("not a web address: %1").arg(kv::net::loggableUrl(url)));
    }
    const QString key = keyOf(url);
    if (ImageIndexEntry* entry = index_.find(key); entry && isFresh(*entry)) {
        const QString path = pathOf(entry->file);
        if (QFile::exists(path)) {
            touch(*entry);
            co_return path;
        }
        // Only an entry whose file has vanished is dropped here. A stale one stays, because
        // download() needs its ETag and its file to fall back on.
        index_.remove(key);
    }
    std::shared_ptr<Flight> flight = flights_.value(key);
    if (!flight) {
        flight = std::make_shared<Flight>();
        flight->key = key;
        flights_.insert(key, flight);
        queue_.push_back(flight);
        ++flight->interest;
        // Interest is counted first because pump may start, and even finish, the download within
        // this call. That is also why done is tested before waiting: a signal already emitted
        // would be missed.
        pump();
    } else {
        ++flight->interest;
    }
    // The store may go away meanwhile; the flight (held here) then never finishes and this
    // frame is never resumed, which touches nothing of the store.
    if (!flight->done) co_await qCoro(&flight->notifier, &FlightNotifier::finished);
    if (flight->error) std::rethrow_exception(flight->error);
    // A copy: QCoro moves from an lvalue given to co_return, and other waiters read it too.
    co_return QString(flight->path);
}

void ImageStore::abandon(const QUrl& url) {
    const QString key = keyOf(url);
    std::shared_ptr<Flight> flight = flights_.value(key);
    if (!flight || flight->started) return;
    // With three waiters, two calls leave one and the download stays queued; the third drops it.
    if (--flight->interest > 0) return;
    queue_.erase(std::remove(queue_.begin(), queue_.end(), flight), queue_.end());
    flights_.remove(key);
    // The result is set and the flight is out of both containers before the emit, since waiters
    // resume inside it and may ask for the same URL again.
    flight->done = true;
    flight->error = std::make_exception_ptr(ImageFetchCancelled());
    emit flight->notifier.finished();
}

void ImageStore::pump() {
    while (running_ < config_.maxConcurrentDownloads && !queue_.empty()) {
        std::shared_ptr<Flight> flight = queue_.back();
        queue_.pop_back();
        flight->started = true;
        // Counted before run() starts, because run() may finish at once, lower the count and call
        // pump again; the loop reads both conditions afresh each time round.
        ++running_;
        detach(QStringLiteral("image download"), run(flight));
    }
}

QCoro::Task<> ImageStore::run(std::shared_ptr<Flight> flight) {
    QPointer<ImageStore> self(this);
    try {
        flight->path = co_await download(flight->key);
    } catch (...) {
        flight->error = std::current_exception();
    }
    if (!self) co_return;
    --running_;
    flights_.remove(flight->key);
    flight->done = true;
    // Waiters resume inside this emit; the store's books are already straight.
    emit flight->notifier.finished();
    // A resumed waiter may have destroyed the store, hence the second check before the freed slot
    // is filled.
    if (self) pump();
}

QCoro::Task<QString> ImageStore::download(QString key) {
    QPointer<ImageStore> self(this);
    const QUrl url(key, QUrl::StrictMode);
    kv::net::HttpRequest request{.url = url};
    request.idleTimeout = kTransferTimeout;
    // Used only before the network wait. The index can change during it, so later code looks the
    // entry up again.
    const ImageIndexEntry* old = index_.find(key);
    const QString fileName = imageFileName(key);
    const QString path = pathOf(fileName);
    // The file must exist too, since a 304 reply brings no body to replace it.
    const bool haveOld = old && QFile::exists(path);
    if (haveOld && !old->etag.isEmpty())
        request.headers.append({"If-None-Match", old->etag.toUtf8()});
    // An oversized body is cut off as it arrives, not read to its end first.
    auto handle = std::make_shared<kv::net::AbortHandle>();
    request.abortHandle = handle;
    request.onDownloadProgress = [handle](qint64 received, qint64) {
        if (received > kMaxImageBytes) handle->abort();
    };

    const kv::net::HttpResponse reply =
        co_await kv::net::send(cache_.network(), std::move(request));
    if (!self) throw ImageFetchError(QStringLiteral("the image store was closed"));

    const int status = reply.status;
    if (status == 304 && haveOld) {
        if (ImageIndexEntry* entry = index_.find(key)) {
            // Starts a new stale period for the unchanged file; its ETag and size stay as they
            // were.
            entry->fetchedAt = cache_.now();
            touch(*entry);
        }
        co_return path;
    }
    QString failure;
    const QByteArray& body = reply.body;
    if (reply.aborted) {
        failure = QStringLiteral("empty or oversized body");
    } else if (!reply.ok() || reply.networkError != QNetworkReply::NoError) {
        // Never Qt's error text, which holds the URL and so any signature in its query.
        failure = reply.failureText();
    } else {
        // format() recognises the type from the start of the content, so an image damaged further
        // on still passes here and fails only when decoded.
        QBuffer buffer;
        buffer.setData(body);
        buffer.open(QIODevice::ReadOnly);
        if (body.isEmpty() || body.size() > kMaxImageBytes) {
            failure = QStringLiteral("empty or oversized body");
        } else if (QImageReader(&buffer).format().isEmpty()) {
            failure = QStringLiteral("the body is not an image");
        }
    }
    if (!failure.isEmpty()) {
        // A stale copy is better than the error image.
        if (haveOld) {
            // fetchedAt is left alone, so the file stays stale and the next use tries the network
            // again.
            if (ImageIndexEntry* entry = index_.find(key)) touch(*entry);
            co_return path;
        }
        throw ImageFetchError(failure, status);
    }

    // Written on a worker: the write costs the UI thread more than the rest of a download.
    // The key leaves the index meanwhile, so that no eviction removes the file it replaces.
    index_.remove(key);
    // The lambda holds its own copies of path and body, so the worker does not depend on this
    // coroutine's frame. An empty result means success, which is why a failure without a text
    // needs one.
    QFuture<QString> writing = QtConcurrent::run([path, body]() -> QString {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
            return file.errorString().isEmpty() ? QStringLiteral("write failed")
                                                : file.errorString();
        return {};
    });
    const QString writeError = co_await writing;
    if (!self) throw ImageFetchError(QStringLiteral("the image store was closed"));
    if (!writeError.isEmpty())
        throw ImageFetchError(QStringLiteral("cannot store the image: %1").arg(writeError));
    ImageIndexEntry entry;
    entry.url = key;
    entry.file = fileName;
    entry.fetchedAt = cache_.now();
    entry.usedAt = entry.fetchedAt;
    // A fresh order number puts this file after others used in the same millisecond.
    entry.useOrder = index_.nextUseOrder();
    entry.size = body.size();
    entry.etag = QString::fromUtf8(reply.header("ETag"));
    index_.put(entry);
    // The new file is named as the one to keep, so it survives even if the clock was set back and
    // its stamp sorts oldest.
    evict(key);
    scheduleSave();
    co_return path;
}

void ImageStore::evict(const QString& keep) {
    while (index_.size() > config_.maxObjects) {
        const auto oldest = index_.leastRecentlyUsed(keep);
        // Nothing but the kept entry is left, so stop.
        if (!oldest) return;
        QFile::remove(pathOf(oldest->file));
        index_.remove(oldest->url);
    }
}

void ImageStore::removeFile(const QUrl& url) {
    const QString key = keyOf(url);
    if (const ImageIndexEntry* entry = index_.find(key)) {
        QFile::remove(pathOf(entry->file));
        index_.remove(key);
        scheduleSave();
    }
}

void ImageStore::emptyCache() {
    for (const auto& entry : index_.entries()) QFile::remove(pathOf(entry.file));
    for (const auto& entry : index_.entries()) index_.remove(entry.url);
    flushIndex();
}

void ImageStore::scheduleSave() {
    // A running timer is not restarted, so steady use cannot put the save off: changes at 0, 1 and
    // 1.9 seconds share one write at 2 seconds.
    if (!saveTimer_.isActive()) saveTimer_.start();
}

void ImageStore::flushIndex() {
    saveTimer_.stop();
    // Also reached from the destructor, which no exception may leave; a failed write is logged and
    // the index in memory stays in use.
    try {
        index_.save();
    } catch (const std::exception& e) {
        kv::log(QStringLiteral("⚠️ Image store %1: %2")
                    .arg(config_.key, QString::fromUtf8(e.what())));
    }
}

}  // namespace kv

#include "image_store.moc"
