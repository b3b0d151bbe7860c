#include "platform/box/box_file.h"

#include <QMutex>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <vector>

#include "platform/box/box_format.h"
#include "platform/box/box_reader.h"
#include "platform/box/compaction.h"
#include "platform/box/frame_reader.h"
#include "platform/box/shared_texts.h"
#include "platform/log/log.h"

namespace kv {
namespace {

// Remembers what the frame reader could not read; the opener decides and logs.
class DamageReport : public box::FrameReader::Reporter {
public:
    void corruption(qint64 offset, qint64 bytes, const QString& reason) override {
        this->offset = offset;
        this->bytes = bytes;
        this->reason = reason;
    }
    qint64 offset = -1;
    qint64 bytes = 0;
    QString reason;
};

// The pool that decodes large boxes; its own, so that an open made on a pool thread never
// waits for work queued behind it.
QThreadPool& decodePool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        made->setExpiryTimeout(5000);
        return made;
    }();
    return *pool;
}

// Runs `work(begin, end)` over the items 0 to count - 1. Items are independent of each other,
// so many are cut into runs of `perRun` items that this thread and helpers on the pool take
// one after another; a busy machine that keeps a helper waiting only leaves more runs to
// the others, and this thread waits for no helper that has not begun. A run stops at its
// first throw; what the first run that threw threw is rethrown, so the error is the one of
// doing the items in order.
constexpr size_t kItemsPerRun = 2048;
// An open's runs are shorter, so that one piece of the file still gives every thread a few.
constexpr size_t kFramesPerRun = 512;
constexpr qint64 kReadPiece = 4 << 20;

void inRuns(size_t count, size_t perRun, const std::function<void(size_t, size_t)>& work) {
    const size_t runs = (count + perRun - 1) / perRun;
    const size_t helpers = std::min<size_t>(runs, size_t(decodePool().maxThreadCount()) + 1) -
                           std::min<size_t>(runs, 1);
    if (helpers == 0) {
        work(0, count);
        return;
    }
    // Shared with helpers that may begin only after this call has returned; those find
    // no run left and never touch `work`.
    struct Shared {
        std::atomic<size_t> next{0};
        std::mutex mutex;
        std::condition_variable idle;
        size_t busy = 0;  // helpers between their first take and their last run
    };
    const auto shared = std::make_shared<Shared>();
    std::vector<std::exception_ptr> errors(runs);
    const auto take = [runs, perRun, &work, &errors, count](Shared& state) {
        for (size_t run; (run = state.next.fetch_add(1)) < runs;) {
            try {
                work(run * perRun, std::min(count, (run + 1) * perRun));
            } catch (...) {
                errors[run] = std::current_exception();
            }
        }
    };
    for (size_t i = 0; i < helpers; ++i) {
        decodePool().start([shared, take, runs] {
            {
                const std::lock_guard lock(shared->mutex);
                if (shared->next.load() >= runs) return;
                ++shared->busy;
            }
            take(*shared);
            const std::lock_guard lock(shared->mutex);
            if (--shared->busy == 0) shared->idle.notify_all();
        });
    }
    take(*shared);
    std::unique_lock lock(shared->mutex);
    shared->idle.wait(lock, [&] { return shared->busy == 0; });
    lock.unlock();
    for (const std::exception_ptr& error : errors) {
        if (error) std::rethrow_exception(error);
    }
}

bool keyBefore(const BoxFile::Entry& entry, const BoxKey& key) {
    return entry.key < key;
}

QByteArrayView frameBody(const char* frame, quint32 length) {
    return QByteArrayView(frame + box::kLengthSize, length - box::kMinFrameLength);
}

BoxError shortFile(const QString& name) {
    return BoxError(
        QStringLiteral("The file of box \"%1\" ends before a frame it holds.").arg(name));
}

quint64 nextGeneration() {
    static std::atomic<quint64> last{0};
    return ++last;
}

void removeQuietly(BoxFileSystem& fs, const QString& path) {
    try {
        fs.remove(path);
    } catch (const BoxError&) {
        // The next open deletes a leftover compaction file anyway.
    }
}

}  // namespace

// A frame as the open found it.
struct BoxFile::LoadedFrame {
    box::RawFrame raw;
    BoxKey key;
    bool deletion = false;
    bool follows = false;  // a value frame whose key comes after the frame before it
};

BoxPaths BoxPaths::forBox(const QString& folder, const QString& name) {
    const QString base = folder + QLatin1Char('/') + name;
    return BoxPaths{base + QLatin1String(box::kBoxExtension),
                    base + QLatin1String(box::kCompactionExtension),
                    base + QLatin1String(box::kLockExtension)};
}

BoxFile::BoxFile(const QString& name, QMetaType elementType, const BoxPaths& paths,
                 std::shared_ptr<BoxFileSystem> fileSystem,
                 std::shared_ptr<AdapterRegistry> registry)
    : name_(name),
      elementType_(elementType),
      paths_(paths),
      fs_(std::move(fileSystem)),
      registry_(std::move(registry)) {}

BoxFile::~BoxFile() {
    onClosed_ = nullptr;
    close();
}

std::shared_ptr<BoxFile> BoxFile::open(const QString& name, QMetaType elementType,
                                       const BoxPaths& paths,
                                       std::shared_ptr<BoxFileSystem> fileSystem,
                                       std::shared_ptr<AdapterRegistry> registry) {
    std::shared_ptr<BoxFile> box(
        new BoxFile(name, elementType, paths, std::move(fileSystem), std::move(registry)));
    box->load();  // on a throw the destructor releases the lock and the file
    return box;
}

void BoxFile::load() {
    // Lock first: the files are only resolved while no other process can be compacting.
    lock_ = fs_->tryLock(paths_.lock);
    if (!lock_) {
        throw BoxLockedError(
            QStringLiteral("The box \"%1\" is already open in another process.").arg(name_));
    }
    open_ = true;

    if (fs_->exists(paths_.box)) {
        if (fs_->exists(paths_.compaction)) fs_->remove(paths_.compaction);
    } else if (fs_->exists(paths_.compaction)) {
        log(QStringLiteral("Restoring compacted file."));
        fs_->rename(paths_.compaction, paths_.box);
    }
    file_ = fs_->open(paths_.box, BoxFileSystem::OpenMode::ReadWrite);

    qint64 size = file_->size();
    QByteArray data(size, Qt::Uninitialized);
    const auto adapters = registry_->snapshot();
    DamageReport damage;
    box::FrameReader frames(data, &damage);
    std::vector<LoadedFrame> loaded;
    loaded.reserve(size_t(size / 128) + 16);
    // Frames are independent once their lengths are known, so checksums and values are
    // checked in runs on several threads. A run stops at its first unreadable frame or its
    // first value that does not decode; the first of those in the file decides, as when
    // the frames are read in order. Every value is read as a later read will decode it,
    // adapters included, so that a checksum-valid frame that does not decode fails the open
    // here (it is not repaired: the file stays as it is). Only the keys are kept.
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    std::atomic<size_t> firstBadChecksum{kNone};
    QMutex failedMutex;
    std::map<size_t, std::exception_ptr> failed;
    const auto check = [&](size_t begin, size_t end) {
        box::KeyTexts texts;
        for (size_t i = begin; i < end; ++i) {
            LoadedFrame& frame = loaded[i];
            if (!box::FrameReader::checksumMatches(frame.raw)) {
                size_t known = firstBadChecksum.load();
                while (i < known && !firstBadChecksum.compare_exchange_weak(known, i)) {
                }
                return;
            }
            try {
                BoxReader reader(frame.raw.body, *adapters, BoxReader::Mode::check);
                frame.key = reader.readKey(texts);
                frame.deletion = reader.remaining() == 0;
                if (!frame.deletion) reader.checkValue();
                // The first frame of a run is compared with the one before it below.
                frame.follows = !frame.deletion && i > begin && loaded[i - 1].key < frame.key;
            } catch (...) {
                const QMutexLocker lock(&failedMutex);
                failed.emplace(i, std::current_exception());
                return;
            }
        }
    };
    // The file is read a piece at a time and each piece's frames are checked while its
    // bytes are still in the processor's caches: checking the whole file after reading it
    // read every byte from memory a second time. A frame is checked with the piece that
    // ends it.
    std::vector<size_t> runStarts;
    for (qint64 filled = 0;;) {
        const qint64 want = std::min(kReadPiece, size - filled);
        const qint64 got = want > 0 ? file_->readAt(filled, data.data() + filled, want) : 0;
        filled += got;
        if (got < want) {
            // The file ended early; its data ends here.
            size = filled;
            data.truncate(size);
            frames = box::FrameReader(data, &damage, frames.position());
        }
        const size_t from = loaded.size();
        bool framing = true;
        while (framing && frames.decidedWithin(filled)) {
            box::RawFrame frame;
            framing = frames.nextFramed(frame);
            if (framing) loaded.push_back(LoadedFrame{frame, {}, false, false});
        }
        for (size_t at = from; at < loaded.size(); at += kFramesPerRun) runStarts.push_back(at);
        inRuns(loaded.size() - from, kFramesPerRun,
               [&](size_t begin, size_t end) { check(from + begin, from + end); });
        if (!framing || firstBadChecksum.load() != kNone || !failed.empty()) break;
    }
    const size_t sound = std::min(firstBadChecksum.load(), loaded.size());
    if (!failed.empty() && failed.begin()->first < sound)
        std::rethrow_exception(failed.begin()->second);
    if (sound < loaded.size()) frames.stopAtChecksum(loaded[sound].raw);
    loaded.resize(sound);
    for (const size_t i : runStarts) {
        if (i >= loaded.size()) break;
        LoadedFrame& frame = loaded[i];
        frame.follows = !frame.deletion && (i == 0 || loaded[i - 1].key < frame.key);
    }
    indexFrames(loaded);

    const qint64 end = frames.position();
    if (end < data.size()) {
        log(QStringLiteral("Recovering corrupted box."));
        log(QStringLiteral("Box \"%1\": dropped %2 bytes from offset %3 (%4).")
                .arg(name_)
                .arg(damage.bytes)
                .arg(damage.offset)
                .arg(damage.reason));
        file_->truncate(end);
    }
    writer_ = box::FrameWriter(file_.get(), end);
    generation_ = nextGeneration();
}

void BoxFile::checkOpen() const {
    if (!open_) throw BoxError(QStringLiteral("Box has already been closed."));
}

void BoxFile::indexFrames(std::vector<LoadedFrame>& frames) {
    // Files written in key order, without a key twice, append each frame.
    const bool ordered = std::all_of(frames.begin(), frames.end(),
                                     [](const LoadedFrame& frame) { return frame.follows; });
    if (ordered) {
        index_.reserve(frames.size());
        for (LoadedFrame& frame : frames)
            index_.push_back(Entry{std::move(frame.key), frame.raw.offset, frame.raw.length});
        return;
    }
    // Otherwise the frames of each key, in file order: a value frame replaces the entry
    // before it and a deletion frame removes it, each counting it as superseded.
    std::vector<quint32> order(frames.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](quint32 a, quint32 b) { return frames[a].key < frames[b].key; });
    for (size_t first = 0; first < order.size();) {
        size_t last = first;
        while (last + 1 < order.size() && frames[order[last + 1]].key == frames[order[first]].key)
            ++last;
        for (size_t i = first + 1; i <= last; ++i) {
            if (!frames[order[i - 1]].deletion) ++superseded_;
        }
        LoadedFrame& kept = frames[order[last]];
        if (!kept.deletion)
            index_.push_back(Entry{std::move(kept.key), kept.raw.offset, kept.raw.length});
        first = last + 1;
    }
    index_.shrink_to_fit();
}

const BoxFile::Entry* BoxFile::find(const BoxKey& key) const {
    const auto it = std::lower_bound(index_.begin(), index_.end(), key, keyBefore);
    return it != index_.end() && it->key == key ? &*it : nullptr;
}

QByteArray BoxFile::readFrame(const Entry& entry) const {
    QByteArray frame(entry.length, Qt::Uninitialized);
    if (file_->readAt(entry.offset, frame.data(), entry.length) != entry.length)
        throw shortFile(name_);
    return frame;
}

QByteArrayView BoxFile::bodyOf(QByteArrayView frame) {
    return frame.sliced(box::kLengthSize, frame.size() - box::kMinFrameLength);
}

void BoxFile::decodeAll(const std::function<void(size_t, QByteArrayView)>& decode) const {
    if (index_.empty()) return;
    // Frames placed but not written yet are no part of the box.
    const qint64 end = placed_ ? placed_->at() : writer_.end();
    QByteArray data(end, Qt::Uninitialized);
    if (file_->readAt(0, data.data(), end) != end) throw shortFile(name_);
    inRuns(index_.size(), kItemsPerRun, [&](size_t begin, size_t stop) {
        const box::SharedTexts shared;
        for (size_t i = begin; i < stop; ++i) {
            const Entry& entry = index_[i];
            decode(i, frameBody(data.constData() + entry.offset, entry.length));
        }
    });
}

std::shared_ptr<const AdapterTable> BoxFile::adapters() const {
    return registry_->snapshot();
}

BoxStats BoxFile::stats() const {
    return BoxStats{static_cast<qint64>(index_.size()), superseded_, writer_.end(), generation_};
}

void BoxFile::write(box::FrameBatch& batch) {
    checkOpen();
    settle();
    if (batch.isEmpty()) return;
    const qint64 at = writer_.append(batch.pieces());
    apply(batch.items(), at);
    generation_ = nextGeneration();
    compactIfDue();
}

std::shared_ptr<box::PlacedWrite> BoxFile::place(std::vector<box::FrameBatch> batches) {
    checkOpen();
    settle();
    const qint64 at = writer_.reserve(box::PlacedWrite::sizeOf(batches));
    placed_ = std::make_shared<box::PlacedWrite>(file_.get(), at, std::move(batches));
    return placed_;
}

void BoxFile::finish(const std::shared_ptr<box::PlacedWrite>& placed) {
    if (placed == placed_) settle();
    if (placed->error()) std::rethrow_exception(placed->error());
}

void BoxFile::settle() {
    if (!placed_) return;
    const std::shared_ptr<box::PlacedWrite> placed = std::move(placed_);
    placed->run();
    if (placed->error()) {
        writer_.unreserve(placed->at());
        return;
    }
    if (placed->puts()) {
        merge(*placed->puts());
        placed->puts().reset();
    } else {
        qint64 at = placed->at();
        for (box::FrameBatch& batch : placed->batches()) {
            apply(batch.items(), at);
            at += batch.byteSize();
        }
        placed->batches().clear();  // their frames are in the file now
    }
    generation_ = nextGeneration();
    compactIfDue();
}

void BoxFile::apply(std::vector<box::FrameBatch::Item>& items, qint64 at) {
    const auto findIn = [this](const BoxKey& key) {
        const auto it = std::lower_bound(index_.begin(), index_.end(), key, keyBefore);
        return it != index_.end() && it->key == key ? it : index_.end();
    };
    const bool deletes =
        std::any_of(items.begin(), items.end(), [](auto& i) { return i.deletion; });
    const bool puts = std::any_of(items.begin(), items.end(), [](auto& i) { return !i.deletion; });
    if (deletes && puts) {
        // Frame by frame, in order.
        for (auto& item : items) {
            auto it = std::lower_bound(index_.begin(), index_.end(), item.key, keyBefore);
            const bool found = it != index_.end() && it->key == item.key;
            if (found) ++superseded_;
            if (item.deletion) {
                if (found) index_.erase(it);
            } else if (found) {
                *it = Entry{std::move(item.key), at + item.offset, item.length};
            } else {
                index_.insert(
                    it, Entry{box::ownedKey(std::move(item.key)), at + item.offset, item.length});
            }
        }
        return;
    }
    if (deletes) {
        // Marked (no frame is 0 bytes long), then removed in one sweep.
        bool removed = false;
        for (const auto& item : items) {
            const auto it = findIn(item.key);
            if (it == index_.end() || it->length == 0) continue;
            it->length = 0;
            ++superseded_;
            removed = true;
        }
        if (removed) std::erase_if(index_, [](const Entry& entry) { return entry.length == 0; });
        return;
    }
    box::SortedPuts sorted = box::sortPuts(items, at);
    merge(sorted);
}

// One pass along the index updates the keys it holds, and the new ones are merged in at
// once. The pass gallops from one key to the next (steps that double, then a binary
// search), so a few puts into a large box cost a few searches and a put of every key a walk.
void BoxFile::merge(box::SortedPuts& puts) {
    superseded_ += puts.superseded;
    std::vector<Entry>& entries = puts.entries;
    if (entries.empty()) return;
    if (index_.empty() || index_.back().key < entries.front().key) {
        index_.insert(index_.end(), std::make_move_iterator(entries.begin()),
                      std::make_move_iterator(entries.end()));
        return;
    }
    Index added;
    auto held = index_.begin();
    for (Entry& entry : entries) {
        auto bound = held;
        for (ptrdiff_t step = 1; bound != index_.end() && bound->key < entry.key; step *= 2) {
            held = bound;
            bound = index_.end() - bound > step ? bound + step : index_.end();
        }
        held = std::lower_bound(held, bound, entry.key, keyBefore);
        if (held != index_.end() && held->key == entry.key) {
            ++superseded_;
            held->offset = entry.offset;
            held->length = entry.length;
        } else {
            added.push_back(std::move(entry));
        }
    }
    if (added.empty()) return;
    if (index_.back().key < added.front().key) {
        index_.insert(index_.end(), std::make_move_iterator(added.begin()),
                      std::make_move_iterator(added.end()));
        return;
    }
    // Merged from the back, in place.
    size_t present = index_.size();
    size_t from = added.size();
    index_.resize(present + from);
    for (size_t to = index_.size(); from > 0;) {
        --to;
        if (present > 0 && added[from - 1].key < index_[present - 1].key) {
            index_[to] = std::move(index_[--present]);
        } else {
            index_[to] = std::move(added[--from]);
        }
    }
}

void BoxFile::deleteKeys(const QList<BoxKey>& keys) {
    checkOpen();
    settle();
    box::FrameBatch batch(registry_->snapshot());
    // A key listed twice is present only the first time.
    QSet<BoxKey> deleted;
    for (const BoxKey& key : keys) {
        if (!find(key) || deleted.contains(key)) continue;
        deleted.insert(key);
        batch.addDeletion(key);
    }
    write(batch);
}

void BoxFile::clear() {
    checkOpen();
    settle();
    file_->truncate(0);
    Index().swap(index_);
    superseded_ = 0;
    retryCompactionAt_ = 0;
    writer_ = box::FrameWriter(file_.get(), 0);
    generation_ = nextGeneration();
}

void BoxFile::compactIfDue() {
    if (!box::compactionDue(superseded_, static_cast<qint64>(index_.size()))) return;
    if (superseded_ < retryCompactionAt_) return;
    try {
        compact();
    } catch (const BoxError& error) {
        // The write itself succeeded, so it is not reported as failed. Retry only after
        // another round of superseded frames, not on every write to a full disk.
        retryCompactionAt_ = superseded_ + box::kCompactMinSuperseded;
        log(QStringLiteral("⚠️ Box \"%1\" was not compacted: %2").arg(name_, error.message()));
    }
}

void BoxFile::compact() {
    checkOpen();
    settle();
    if (superseded_ == 0) return;
    std::vector<Entry*> live;
    live.reserve(index_.size());
    for (Entry& entry : index_) live.push_back(&entry);
    std::sort(live.begin(), live.end(),
              [](const Entry* a, const Entry* b) { return a->offset < b->offset; });
    std::vector<box::FrameSpan> spans;
    spans.reserve(live.size());
    for (const Entry* entry : live) spans.push_back({entry->offset, entry->length});

    auto target = fs_->open(paths_.compaction, BoxFileSystem::OpenMode::ReadWriteTruncate);
    try {
        box::copyFrames(*file_, *target, spans);
        // On disk before the rename, so a power cut leaves the old or the new file whole.
        target->sync();
        fs_->rename(paths_.compaction, paths_.box);
    } catch (...) {
        target.reset();
        removeQuietly(*fs_, paths_.compaction);
        throw;
    }
    // The compaction file's handle now names the box file; keep it instead of reopening.
    file_ = std::move(target);
    qint64 offset = 0;
    for (Entry* entry : live) {
        entry->offset = offset;
        offset += entry->length;
    }
    writer_ = box::FrameWriter(file_.get(), offset);
    superseded_ = 0;
    retryCompactionAt_ = 0;
}

void BoxFile::close() {
    if (!open_ && !lock_) return;
    if (file_) settle();
    if (file_) {
        try {
            writer_.cutBackIfPending();
        } catch (const BoxError& error) {
            log(QStringLiteral("⚠️ Box \"%1\" could not drop a failed write: %2")
                    .arg(name_, error.message()));
        }
    }
    file_.reset();
    lock_.reset();
    Index().swap(index_);
    superseded_ = 0;
    writer_ = box::FrameWriter();
    const bool wasOpen = open_;
    open_ = false;
    if (wasOpen && onClosed_) {
        auto onClosed = std::move(onClosed_);
        onClosed_ = nullptr;
        onClosed();
    }
}

}  // namespace kv
