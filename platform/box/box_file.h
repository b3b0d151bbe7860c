#pragma once

#include <QMetaType>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/box/adapter_registry.h"
#include "platform/box/box_file_system.h"
#include "platform/box/box_key.h"
#include "platform/box/frame_batch.h"
#include "platform/box/frame_writer.h"
#include "platform/box/placed_write.h"

namespace kv {

struct BoxPaths {
    QString box;
    QString compaction;
    QString lock;
    // `folder` without a trailing separator, `name` lower-cased.
    static BoxPaths forBox(const QString& folder, const QString& name);
};

struct BoxStats {
    qint64 liveKeys = 0;
    qint64 superseded = 0;  // frames in the file that no live key points at any more
    qint64 fileSize = 0;    // the write position
    // Taken anew, from one count for the whole process, by every open, write and clear: equal
    // generations mean equal contents (sizes can match after a clear or a compaction).
    quint64 generation = 0;
};

// One open box: its files, its lock and the in-memory index of its live keys. Untyped;
// Box<T> puts a typed face on it. Not thread-safe: use it from one thread (the UI thread).
// Every operation runs to its end before it returns, so writes, clears and compactions of
// a box are done one at a time in call order.
//
// The index holds where each live frame lies, not its value: every frame was read and
// checked at the open (or written by this box), and a value is decoded from its frame,
// read from the file again, each time it is asked for. Whoever keeps the values keeps the
// only decoded copy.
class BoxFile {
public:
    using Entry = box::IndexEntry;
    // Live entries in key order: integers ascending, then texts by UTF-16 code units.
    using Index = std::vector<Entry>;

    // Locks, resolves a leftover compaction file, loads and repairs the box file. Throws
    // BoxLockedError when another process holds the box, BoxError for anything else; a
    // failed open releases the lock and leaves the box file as it was.
    static std::shared_ptr<BoxFile> open(const QString& name, QMetaType elementType,
                                         const BoxPaths& paths,
                                         std::shared_ptr<BoxFileSystem> fileSystem,
                                         std::shared_ptr<AdapterRegistry> registry);
    ~BoxFile();
    BoxFile(const BoxFile&) = delete;
    BoxFile& operator=(const BoxFile&) = delete;

    [[nodiscard]] const QString& name() const { return name_; }
    [[nodiscard]] QMetaType elementType() const { return elementType_; }
    [[nodiscard]] bool isOpen() const { return open_; }
    // Throws "Box has already been closed." once closed.
    void checkOpen() const;

    [[nodiscard]] const Index& index() const { return index_; }
    [[nodiscard]] const Entry* find(const BoxKey& key) const;
    [[nodiscard]] std::shared_ptr<const AdapterTable> adapters() const;
    [[nodiscard]] BoxStats stats() const;

    // The frame of `entry` read from the file; bodyOf() gives its key and value. Throws
    // BoxError when the file cannot give it.
    [[nodiscard]] QByteArray readFrame(const Entry& entry) const;
    [[nodiscard]] static QByteArrayView bodyOf(QByteArrayView frame);
    // Calls `decode(i, body)` once for each entry i of index(), with that entry's frame
    // body, reading the file once. Large boxes are decoded on several threads (this one
    // among them), so `decode` must only touch what belongs to entry i. When calls throw,
    // what the first of them in key order threw is thrown once all have returned.
    void decodeAll(const std::function<void(size_t, QByteArrayView)>& decode) const;

    // Appends the batch in one write and applies it to the index only once it is in the
    // file; a failed write changes neither. Then compacts when the rule says so.
    void write(box::FrameBatch& batch);
    // A write in two steps, for one too large to make on this thread: the batches' frames
    // get their place at the end of the file now (later writes go after them), and the
    // job given writes them there, on any thread. The index learns of them only once they
    // are written, at finish() or at whichever operation of this box comes first but a read
    // (it runs the job itself should no thread have, or waits for the one that is): until
    // then the box reads as before. One placed write at a time: placing another first
    // finishes the one before.
    [[nodiscard]] std::shared_ptr<box::PlacedWrite> place(std::vector<box::FrameBatch> batches);
    // Applies the placed write (as write() does) unless it was applied already, and throws
    // what its write threw; a failed write changes nothing, as with write().
    void finish(const std::shared_ptr<box::PlacedWrite>& placed);
    // Room in the index for `keys` live keys, so that a long series of writes of new keys
    // does not move it again and again.
    void reserve(size_t keys) { index_.reserve(keys); }
    // One deletion frame per present key, all in one write; absent keys write nothing.
    void deleteKeys(const QList<BoxKey>& keys);
    void clear();
    // Rewrites the live frames into the compaction file and renames it over the box file.
    // On failure the box file is unchanged and the error is thrown.
    void compact();
    // Releases the files and the lock (deleting the lock file). Closing twice is harmless.
    void close();

    // Called once when the box closes (the store forgets it).
    void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

private:
    BoxFile(const QString& name, QMetaType elementType, const BoxPaths& paths,
            std::shared_ptr<BoxFileSystem> fileSystem, std::shared_ptr<AdapterRegistry> registry);
    void load();
    struct LoadedFrame;
    void indexFrames(std::vector<LoadedFrame>& frames);
    void apply(std::vector<box::FrameBatch::Item>& items, qint64 at);
    // Enters puts sorted by sortPuts() into the index.
    void merge(box::SortedPuts& puts);
    // Completes the placed write, if any.
    void settle();
    void compactIfDue();

    QString name_;
    QMetaType elementType_;
    BoxPaths paths_;
    std::shared_ptr<BoxFileSystem> fs_;
    std::shared_ptr<AdapterRegistry> registry_;
    std::unique_ptr<BoxFileLock> lock_;
    std::unique_ptr<BoxFileHandle> file_;
    box::FrameWriter writer_;
    std::shared_ptr<box::PlacedWrite> placed_;
    Index index_;
    qint64 superseded_ = 0;
    quint64 generation_ = 0;  // see BoxStats
    qint64 retryCompactionAt_ = 0;
    bool open_ = false;
    std::function<void()> onClosed_;
};

}  // namespace kv
