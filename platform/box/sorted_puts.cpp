/*
 * Turns the frames of a write into index entries with file offsets, sorted by key and reduced to
 * the last frame of each key. Keys are moved out of the batch items, so those items cannot be used
 * for their keys afterwards.
 */
#include "platform/box/sorted_puts.h"

#include <algorithm>

namespace kv::box {

namespace {

void add(std::vector<FrameBatch::Item>& items, qint64 at, std::vector<IndexEntry>& out) {
    for (FrameBatch::Item& item : items)
        out.push_back(IndexEntry{std::move(item.key), at + item.offset, item.length});
}

SortedPuts sorted(std::vector<IndexEntry> entries) {
    SortedPuts out;
    // Stability keeps equal keys in write order, which is what makes the last of a run the newest.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
    // Of a key put twice, the last frame stays.
    size_t kept = 0;
    // Compacts in place: keys a, a, b keep entries 1 and 2, moved to slots 0 and 1, with
    // superseded at 1.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries[i + 1].key == entries[i].key) {
            ++out.superseded;
            continue;
        }
        IndexEntry& entry = entries[i];
        entry.key = ownedKey(std::move(entry.key));
        if (kept != i) entries[kept] = std::move(entry);
        ++kept;
    }
    entries.resize(kept);
    out.entries = std::move(entries);
    return out;
}

}  // namespace

BoxKey ownedKey(BoxKey&& key) {
    if (!key.isText()) return std::move(key);
    const QString& text = key.text();
    // Building from pointer and size copies the characters, where copying the QString would only
    // share its memory.
    return BoxKey(QString(text.constData(), text.size()));
}

bool allPuts(const std::vector<FrameBatch>& batches) {
    return std::all_of(batches.begin(), batches.end(), [](const FrameBatch& batch) {
        return std::none_of(batch.items().begin(), batch.items().end(),
                            [](const FrameBatch::Item& item) { return item.deletion; });
    });
}

SortedPuts sortPuts(std::vector<FrameBatch::Item>& items, qint64 at) {
    std::vector<IndexEntry> entries;
    entries.reserve(items.size());
    add(items, at, entries);
    return sorted(std::move(entries));
}

SortedPuts sortPuts(std::vector<FrameBatch>& batches, qint64 at) {
    size_t count = 0;
    for (const FrameBatch& batch : batches) count += batch.items().size();
    std::vector<IndexEntry> entries;
    entries.reserve(count);
    for (FrameBatch& batch : batches) {
        add(batch.items(), at, entries);
        // Item offsets count from their own batch: after a 300-byte batch at 1000, the next one's
        // start at 1300.
        at += batch.byteSize();
    }
    return sorted(std::move(entries));
}

}  // namespace kv::box
