#pragma once

#include <QMutex>
#include <exception>
#include <optional>
#include <vector>

#include "platform/box/box_file_system.h"
#include "platform/box/frame_batch.h"
#include "platform/box/sorted_puts.h"

namespace kv::box {

// Frames given their place at the end of a box file, to be written there on another thread
// (BoxFile::place). The write happens once, by whoever comes first: a worker's run(), or the
// box itself when it needs the write done (it then waits for a worker already writing).
class PlacedWrite {
public:
    PlacedWrite(BoxFileHandle* file, qint64 at, std::vector<FrameBatch> batches);
    PlacedWrite(const PlacedWrite&) = delete;
    PlacedWrite& operator=(const PlacedWrite&) = delete;

    // Writes the frames at their place unless that is done; any thread. Never throws: a
    // failure is kept for the box. A write of puts only then sorts them for the box's
    // index (sorting 10,000s of keys is work the box's thread is spared) and lets its
    // frames go.
    void run() noexcept;

    [[nodiscard]] qint64 at() const { return at_; }
    // After run(): what the write threw, or null.
    [[nodiscard]] std::exception_ptr error() const { return error_; }
    // The frames, unless run() sorted them into puts().
    [[nodiscard]] std::vector<FrameBatch>& batches() { return batches_; }
    [[nodiscard]] std::optional<SortedPuts>& puts() { return puts_; }
    // Bytes of all the batches, back to back.
    [[nodiscard]] static qint64 sizeOf(const std::vector<FrameBatch>& batches);

private:
    QMutex mutex_;
    BoxFileHandle* file_;
    const qint64 at_;
    std::vector<FrameBatch> batches_;
    std::optional<SortedPuts> puts_;
    bool done_ = false;
    std::exception_ptr error_;
};

}  // namespace kv::box
