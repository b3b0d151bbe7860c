#pragma once

#include <QByteArray>
#include <QMutex>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/box/box_writer.h"

namespace kv::box {

// Pieces that batches done with give back, for the next batches to fill: a large write made
// batch after batch (a library sync) touches its pieces' pages once, not once per batch, as
// a freed piece of that size goes back to the system. Any thread; holds up to kKept pieces
// until it goes (more would only add to the memory a sync holds), so one serves one such write.
class FramePieces {
public:
    [[nodiscard]] QByteArray take();
    void give(QByteArray piece);

private:
    static constexpr size_t kKept = 32;  // about 8 MiB

    QMutex mutex_;
    std::vector<QByteArray> free_;
};

// The frames of one write, encoded back to back (in pieces of about 256 KiB; a frame
// never spans two pieces). Each add checks the key and encodes the value first, so a key
// or value the store cannot hold fails before anything reaches the file.
class FrameBatch {
public:
    struct Item {
        BoxKey key;
        bool deletion = false;
        qint64 offset = 0;  // from the start of the batch
        quint32 length = 0;
    };

    // Pieces come from `pieces` when given, and go back to it with the batch.
    explicit FrameBatch(std::shared_ptr<const AdapterTable> adapters,
                        std::shared_ptr<FramePieces> pieces = nullptr);
    ~FrameBatch();
    FrameBatch(FrameBatch&&) noexcept = default;
    FrameBatch& operator=(FrameBatch&& other) noexcept;

    template <typename T>
    void addPut(const BoxKey& key, const T& value) {
        QByteArray& piece = currentPiece();
        const qsizetype start = piece.size();
        BoxWriter writer(piece, *adapters_);
        try {
            beginFrame(writer, key);
            writer.write(value);
        } catch (...) {
            piece.truncate(start);
            throw;
        }
        endFrame(piece, start, key, false);
    }
    void addDeletion(const BoxKey& key);
    void reserve(qsizetype frames) { items_.reserve(size_t(frames)); }

    [[nodiscard]] bool isEmpty() const { return items_.empty(); }
    // Bytes of all the frames.
    [[nodiscard]] qint64 byteSize() const { return before_ + pieces_.back().size(); }
    [[nodiscard]] std::vector<QByteArrayView> pieces() const;
    [[nodiscard]] std::vector<Item>& items() { return items_; }
    [[nodiscard]] const std::vector<Item>& items() const { return items_; }

private:
    QByteArray& currentPiece();
    static void beginFrame(BoxWriter& writer, const BoxKey& key);
    void endFrame(QByteArray& piece, qsizetype start, const BoxKey& key, bool deletion);

    void giveBack();

    std::shared_ptr<const AdapterTable> adapters_;
    std::shared_ptr<FramePieces> pool_;
    std::vector<QByteArray> pieces_;
    qint64 before_ = 0;  // bytes in the pieces before the last one
    std::vector<Item> items_;
};

}  // namespace kv::box
