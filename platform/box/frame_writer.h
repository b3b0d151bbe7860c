#pragma once

#include <QByteArrayView>
#include <span>

#include "platform/box/box_file_system.h"

namespace kv::box {

// Appends encoded frames at the end of a box file. The end is kept here rather than left
// to O_APPEND: after a failed write the file is cut back to it, so a partial frame never
// sits in front of later frames (the reader stops at the first bad frame and would drop
// them all).
class FrameWriter {
public:
    FrameWriter() = default;
    FrameWriter(BoxFileHandle* file, qint64 end) : file_(file), end_(end) {}

    // Writes the frames (pieces back to back) at the end in one call and answers the offset
    // they start at. On failure the file is cut back, the end does not move and the error
    // is rethrown.
    qint64 append(std::span<const QByteArrayView> frames);
    [[nodiscard]] qint64 end() const { return end_; }
    // Sets `size` bytes aside at the end for frames written there by someone else, and
    // answers where they start; later appends go after them.
    qint64 reserve(qint64 size);
    // The frames set aside at `at`, the last thing reserved, could not be written: the file
    // is cut back to `at` (retried before the next write should that fail).
    void unreserve(qint64 at);
    // Retries a cut-back that failed; the box calls it before it lets go of the file, so
    // the frames of a failed write never come back at the next open.
    void cutBackIfPending();

private:
    BoxFileHandle* file_ = nullptr;
    qint64 end_ = 0;
    bool cutPending_ = false;  // a cut-back that failed, retried before the next write
};

}  // namespace kv::box
