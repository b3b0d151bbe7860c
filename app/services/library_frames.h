#pragma once

// The library's records written from their JSON objects straight into box frames, without
// building the records: the frames a box write of Movie::fromFirestore (Series, Collection)
// of the same object gives, byte for byte, at a fraction of the cost (no text is turned into
// a QString and back into UTF-8). A value the direct writer does not expect (a wrong type, a
// date it cannot read, a number of another kind) makes that object go through its record
// reader and its box adapter, so every rule and error stays theirs.

#include <QString>
#include <memory>

#include "app/models/posters/collection.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/series.h"
#include "platform/box/frame_batch.h"

namespace simdjson::dom {
class object;
}

// The adapters for frames of library records: the store's, with the three record kinds
// written from JSON under the store's own type bytes. Null when the store lacks an adapter
// for any of them (its records are then encoded as records).
[[nodiscard]] std::shared_ptr<const kv::AdapterTable> libraryFrameAdapters(
    const std::shared_ptr<const kv::AdapterTable>& store);

// Adds the put of the record `object` reads as, under `id`, to `batch` (made with
// libraryFrameAdapters' table), first making room in the batch for `room` bytes of frames
// (the first put of a batch says about how many its frames will take, so the batch does not
// grow and copy them step by step). Throws what the record reader or the box writer throws.
template <typename Record>
void addLibraryPut(kv::box::FrameBatch& batch, const simdjson::dom::object& object,
                   const QString& id, qsizetype room = 0);

extern template void addLibraryPut<Movie>(kv::box::FrameBatch&, const simdjson::dom::object&,
                                          const QString&, qsizetype);
extern template void addLibraryPut<Series>(kv::box::FrameBatch&, const simdjson::dom::object&,
                                           const QString&, qsizetype);
extern template void addLibraryPut<Collection>(kv::box::FrameBatch&, const simdjson::dom::object&,
                                               const QString&, qsizetype);
