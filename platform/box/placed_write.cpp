/*
 * Carries out a write whose place in the file was fixed beforehand, at most once whichever thread
 * asks. The mutex is held throughout, so a second caller returns only after the first has
 * finished.
 */
#include "platform/box/placed_write.h"

namespace kv::box {

PlacedWrite::PlacedWrite(BoxFileHandle* file, qint64 at, std::vector<FrameBatch> batches)
    : file_(file), at_(at), batches_(std::move(batches)) {}

qint64 PlacedWrite::sizeOf(const std::vector<FrameBatch>& batches) {
    qint64 size = 0;
    for (const FrameBatch& batch : batches) size += batch.byteSize();
    return size;
}

void PlacedWrite::run() noexcept {
    QMutexLocker lock(&mutex_);
    if (done_) return;
    // Set before the attempt, so a failed write is not tried again.
    done_ = true;
    try {
        std::vector<QByteArrayView> pieces;
        for (const FrameBatch& batch : batches_)
            for (const QByteArrayView piece : batch.pieces()) pieces.push_back(piece);
        file_->writeAt(at_, pieces);
        // With a deletion among them the batches stay as they are, since sorted entries cannot
        // express one.
        if (allPuts(batches_)) {
            puts_ = sortPuts(batches_, at_);
            batches_.clear();
        }
    } catch (...) {
        error_ = std::current_exception();
    }
}

}  // namespace kv::box
