#include "platform/box/box_file.h"

#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <vector>

#include "platform/box/box_format.h"
#include "platform/box/box_reader.h"
#include "platform/box/compaction.h"
#include "platform/box/frame_reader.h"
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

// A frame's key and, unless it is a deletion, its value.
struct DecodedFrame {
    BoxKey key;
    std::optional<QVariant> value;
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

void decodeRange(const std::vector<box::RawFrame>& frames, const AdapterTable& adapters,
                 std::vector<DecodedFrame>& out, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        BoxReader reader(frames[i].body, adapters);
        out[i].key = reader.readKey();
        if (reader.remaining() != 0) out[i].value = reader.readValue();
    }
}

// Decoding is most of an open, and frames decode independently of each other, so a large
// box is cut into runs decoded on several threads (this one among them). A frame that
// does not decode throws what decoding it alone throws; of several, the first in the file.
std::vector<DecodedFrame> decodeFrames(const std::vector<box::RawFrame>& frames,
                                       const AdapterTable& adapters) {
    constexpr size_t kFramesPerRun = 4096;
    std::vector<DecodedFrame> out(frames.size());
    const size_t runs = std::min<size_t>((frames.size() + kFramesPerRun - 1) / kFramesPerRun,
                                         size_t(decodePool().maxThreadCount()) + 1);
    if (runs <= 1) {
        decodeRange(frames, adapters, out, 0, frames.size());
        return out;
    }
    const size_t perRun = (frames.size() + runs - 1) / runs;
    std::vector<std::exception_ptr> errors(runs);
    QSemaphore finished;
    const auto decodeRun = [&](size_t run) {
        try {
            decodeRange(frames, adapters, out, run * perRun,
                        std::min(frames.size(), (run + 1) * perRun));
        } catch (...) {
            errors[run] = std::current_exception();
        }
    };
    for (size_t run = 1; run < runs; ++run) {
        decodePool().start([&, run] {
            decodeRun(run);
            finished.release();
        });
    }
    decodeRun(0);
    finished.acquire(int(runs - 1));
    for (const std::exception_ptr& error : errors) {
        if (error) std::rethrow_exception(error);
    }
    return out;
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

    QByteArray data(file_->size(), Qt::Uninitialized);
    data.truncate(file_->readAt(0, data.data(), data.size()));

    const auto adapters = registry_->snapshot();
    DamageReport damage;
    box::FrameReader frames(data, &damage);
    std::vector<box::RawFrame> raw;
    for (box::RawFrame frame; frames.next(frame);) raw.push_back(frame);
    // A checksum-valid frame that does not decode is not repaired: the open fails and the
    // file stays as it is.
    std::vector<DecodedFrame> decoded = decodeFrames(raw, *adapters);
    auto hint = index_.end();
    for (size_t i = 0; i < raw.size(); ++i) {
        BoxKey& key = decoded[i].key;
        if (!decoded[i].value) {
            superseded_ += static_cast<qint64>(index_.erase(key));
            hint = index_.end();
            continue;
        }
        Entry entry{std::move(*decoded[i].value), raw[i].offset, raw[i].length};
        // Files written in key order load with a hint in constant time per key.
        if (hint != index_.end() && hint->first < key) {
            auto next = std::next(hint);
            if (next == index_.end() || key < next->first) {
                hint = index_.emplace_hint(next, std::move(key), std::move(entry));
                continue;
            }
        }
        auto [it, inserted] = index_.try_emplace(std::move(key));
        if (!inserted) ++superseded_;
        it->second = std::move(entry);
        hint = it;
    }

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

const BoxFile::Entry* BoxFile::find(const BoxKey& key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &it->second;
}

std::shared_ptr<const AdapterTable> BoxFile::adapters() const {
    return registry_->snapshot();
}

BoxStats BoxFile::stats() const {
    return BoxStats{static_cast<qint64>(index_.size()), superseded_, writer_.end(), generation_};
}

void BoxFile::write(box::FrameBatch& batch) {
    checkOpen();
    if (batch.isEmpty()) return;
    const qint64 at = writer_.append(batch.pieces());
    for (auto& item : batch.items()) {
        if (item.deletion) {
            superseded_ += static_cast<qint64>(index_.erase(item.key));
            continue;
        }
        auto [it, inserted] = index_.try_emplace(std::move(item.key));
        if (!inserted) ++superseded_;
        it->second = Entry{std::move(item.value), at + item.offset, item.length};
    }
    generation_ = nextGeneration();
    compactIfDue();
}

void BoxFile::deleteKeys(const QList<BoxKey>& keys) {
    checkOpen();
    box::FrameBatch batch(registry_->snapshot());
    // A key listed twice is present only the first time.
    QSet<BoxKey> deleted;
    for (const BoxKey& key : keys) {
        if (!index_.contains(key) || deleted.contains(key)) continue;
        deleted.insert(key);
        batch.addDeletion(key);
    }
    write(batch);
}

void BoxFile::clear() {
    checkOpen();
    file_->truncate(0);
    index_.clear();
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
    if (superseded_ == 0) return;
    std::vector<Entry*> live;
    live.reserve(index_.size());
    for (auto& [key, entry] : index_) live.push_back(&entry);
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
    index_.clear();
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
