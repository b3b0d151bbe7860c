/*
 * Builds frames in memory, each made of a length, a key, an optional value and a checksum, and
 * records where each one lies. Frames are appended to a list of buffers, with a new one started
 * only between frames, so no frame spans two. Buffers may come from a shared, mutex-guarded pool
 * and return to it when the batch is destroyed or assigned over.
 */
#include "platform/box/frame_batch.h"

#include <QtEndian>

#include "platform/box/crc32.h"

namespace kv::box {

QByteArray FramePieces::take() {
    QMutexLocker lock(&mutex_);
    if (free_.empty()) return QByteArray();
    QByteArray piece = std::move(free_.back());
    free_.pop_back();
    return piece;
}

void FramePieces::give(QByteArray piece) {
    piece.resize(0);  // keeps the capacity
    QMutexLocker lock(&mutex_);
    // Beyond kKept the buffer is simply freed, which bounds the memory the pool holds on to.
    if (free_.size() < kKept) free_.push_back(std::move(piece));
}

FrameBatch::FrameBatch(std::shared_ptr<const AdapterTable> adapters,
                       std::shared_ptr<FramePieces> pieces)
    : adapters_(std::move(adapters)), pool_(std::move(pieces)) {
    pieces_.push_back(pool_ ? pool_->take() : QByteArray());
    pieces_.back().reserve(kInitialWriteBuffer);
}

FrameBatch::~FrameBatch() {
    giveBack();
}

FrameBatch& FrameBatch::operator=(FrameBatch&& other) noexcept {
    if (this == &other) return *this;
    // Must run before pool_ is replaced, so that the old buffers return to the pool they came
    // from.
    giveBack();
    adapters_ = std::move(other.adapters_);
    pool_ = std::move(other.pool_);
    pieces_ = std::move(other.pieces_);
    before_ = other.before_;
    items_ = std::move(other.items_);
    return *this;
}

void FrameBatch::giveBack() {
    if (!pool_) return;
    for (QByteArray& piece : pieces_) pool_->give(std::move(piece));
    pieces_.clear();
}

QByteArray& FrameBatch::currentPiece() {
    if (pieces_.back().size() >= kWritePieceSize) {
        // before_ is the total size of the closed pieces. If they hold 1,000 bytes, a frame
        // starting at 20 in the new piece is recorded at offset 1,020.
        before_ += pieces_.back().size();
        pieces_.push_back(pool_ ? pool_->take() : QByteArray());
        pieces_.back().reserve(kWritePieceSize + kInitialWriteBuffer);
    }
    return pieces_.back();
}

std::vector<QByteArrayView> FrameBatch::pieces() const {
    return std::vector<QByteArrayView>(pieces_.begin(), pieces_.end());
}

void FrameBatch::addDeletion(const BoxKey& key) {
    QByteArray& piece = currentPiece();
    const qsizetype start = piece.size();
    BoxWriter writer(piece, *adapters_);
    try {
        beginFrame(writer, key);
    } catch (...) {
        // Removes the half-written frame, so the frames before it stay usable.
        piece.truncate(start);
        throw;
    }
    endFrame(piece, start, key, true);
}

void FrameBatch::beginFrame(BoxWriter& writer, const BoxKey& key) {
    writer.writeUint32(0);  // the length, filled in by endFrame
    writer.writeKey(key);
}

void FrameBatch::endFrame(QByteArray& piece, qsizetype start, const BoxKey& key, bool deletion) {
    // The length covers the whole frame, including its own four bytes and the checksum that is
    // still to be appended.
    const quint64 length = static_cast<quint64>(piece.size() - start) + kChecksumSize;
    if (length > kMaxFrameLength) {
        piece.truncate(start);
        throw BoxError(QStringLiteral("The value for key \"%1\" is too large for one frame.")
                           .arg(key.toString()));
    }
    qToLittleEndian(static_cast<quint32>(length), piece.data() + start);
    char crc[4];
    // The checksum covers the length field too, so the length has to be filled in before this.
    qToLittleEndian(crc32(QByteArrayView(piece.constData() + start, length - kChecksumSize)), crc);
    piece.append(crc, 4);
    items_.push_back(Item{key, deletion, before_ + start, static_cast<quint32>(length)});
}

}  // namespace kv::box
