/*
 * Keeps end_ as the one truth about where sound frames stop, moving it past appended frames only
 * once they are written.
 */
#include "platform/box/frame_writer.h"

namespace kv::box {

void FrameWriter::cutBackIfPending() {
    if (!cutPending_) return;
    // Should this throw, cutPending_ stays set and the caller stops before writing or moving end_.
    file_->truncate(end_);
    cutPending_ = false;
}

qint64 FrameWriter::reserve(qint64 size) {
    cutBackIfPending();
    const qint64 at = end_;
    end_ += size;
    return at;
}

void FrameWriter::unreserve(qint64 at) {
    // Set before the cut, as a retry truncates to end_.
    end_ = at;
    try {
        file_->truncate(at);
    } catch (...) {
        cutPending_ = true;
    }
}

qint64 FrameWriter::append(std::span<const QByteArrayView> frames) {
    cutBackIfPending();
    const qint64 at = end_;
    qint64 size = 0;
    for (QByteArrayView piece : frames) size += piece.size();
    try {
        file_->writeAt(at, frames);
    } catch (...) {
        try {
            file_->truncate(at);
        } catch (...) {
            cutPending_ = true;
        }
        // The inner handler is over by now, so this rethrows the write's error, not the
        // truncation's.
        throw;
    }
    end_ = at + size;
    return at;
}

}  // namespace kv::box
