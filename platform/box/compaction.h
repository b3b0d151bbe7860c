#pragma once

#include <vector>

#include "platform/box/box_file_system.h"
#include "platform/box/box_format.h"

namespace kv::box {

// The compaction rule, checked after every successful write (both comparisons strict;
// a box with no live keys compacts once more than 60 frames are superseded).
[[nodiscard]] constexpr bool compactionDue(qint64 superseded, qint64 liveKeys) {
    return superseded > kCompactMinSuperseded &&
           static_cast<double>(superseded) > kCompactRatio * static_cast<double>(liveKeys);
}

struct FrameSpan {
    qint64 offset = 0;
    quint32 length = 0;
};

// Copies the frames (sorted by offset) byte for byte from `source` to the start of
// `target`, through a read buffer and a write buffer of 64,000 bytes each. Throws
// "Could not compact box: Unexpected EOF." when a frame cannot be read in full.
void copyFrames(BoxFileHandle& source, BoxFileHandle& target, const std::vector<FrameSpan>& frames);

}  // namespace kv::box
