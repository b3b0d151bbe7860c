#pragma once

#include <vector>

#include "platform/box/box_key.h"
#include "platform/box/frame_batch.h"

namespace kv::box {

// Where a live key's frame lies in its box file.
struct IndexEntry {
    BoxKey key;
    qint64 offset = 0;
    quint32 length = 0;
};

// The puts of a write in key order, each key once with its last frame, ready to be merged
// into a box's index in one walk. Sorting them needs nothing of the box, so a write made on
// another thread sorts them there.
struct SortedPuts {
    std::vector<IndexEntry> entries;
    qint64 superseded = 0;  // frames of the write that a later one of it replaced
};

// The puts of `items`, frames of a batch written at `at`. Their keys are taken, each given a
// text of its own (see ownedKey). Only for items that are all puts.
[[nodiscard]] SortedPuts sortPuts(std::vector<FrameBatch::Item>& items, qint64 at);
// The same for batches written back to back from `at`, a later batch's frame of a key
// replacing an earlier one's.
[[nodiscard]] SortedPuts sortPuts(std::vector<FrameBatch>& batches, qint64 at);

// A key a box's index keeps for as long as the box is open gets a text of its own: sharing
// the caller's would keep alive the memory around it (the record it came with, freed long
// before) and leave the heap in holes that cannot go back to the system.
[[nodiscard]] BoxKey ownedKey(BoxKey&& key);

// Whether every item of the batches is a put.
[[nodiscard]] bool allPuts(const std::vector<FrameBatch>& batches);

}  // namespace kv::box
