#pragma once

// The section worker: one library section's gzip file read into records, or straight into
// the frames of the section's box. Runs on pool threads and touches no box; the adapters
// are the store's, registered before any sync.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QThreadPool;
class ByteFeed;

#include "app/models/posters/collection.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/series.h"
#include "platform/box/frame_batch.h"

namespace simdjson::dom {
class parser;
}

// The records of one section, by kind.
struct SectionRecords {
    qsizetype count = 0;  // elements in the file's array
    QList<Movie> movies;
    QList<Series> series;
    QList<Collection> collections;
    QStringList ids;  // of the records, in file order
};

// The records of one section as the puts of its box, ready to be written in order.
struct SectionFrames {
    qsizetype count = 0;
    std::vector<kv::box::FrameBatch> batches;
    QStringList ids;  // of the records, in file order
};

// What the section reads of one sync share, one section after another: their parsers, the
// texts of their runs and the pieces of their frames, grown by the first section, serve the
// next ones without fresh pages. Freed with its last holder (a batch holds the pieces).
class SectionReadBuffers;
[[nodiscard]] std::shared_ptr<SectionReadBuffers> makeSectionReadBuffers();

// Gunzips `compressed` (at most `maxInflated` bytes), parses the whole JSON array and maps
// it to the records of `section` ("movies", "series" or "collections"). Throws
// std::runtime_error naming what is wrong: the gzip, the JSON, a root that is no array, the
// first element that is no record.
[[nodiscard]] SectionRecords readSectionRecords(const QString& section,
                                                const QByteArray& compressed, qsizetype maxInflated,
                                                simdjson::dom::parser& parser);

// The same read, done in runs of whole elements side by side on the global thread pool
// while the file inflates, each run's records encoded with `adapters`. A file the runs
// cannot read is read again whole, so a broken file fails with readSectionRecords' error.
// Blocks the calling thread until every run is done; run it on sectionReadPool(). Without
// `buffers` the read has buffers of its own.
[[nodiscard]] SectionFrames readSectionFrames(
    const QString& section, const QByteArray& compressed, qsizetype maxInflated,
    std::shared_ptr<const kv::AdapterTable> adapters,
    const std::shared_ptr<SectionReadBuffers>& buffers = nullptr);
// The same read of a file still arriving: it inflates each piece as it comes. Throws as
// ByteFeed::next() does once the feed fails.
[[nodiscard]] SectionFrames readSectionFrames(
    const QString& section, const std::shared_ptr<ByteFeed>& compressed, qsizetype maxInflated,
    std::shared_ptr<const kv::AdapterTable> adapters,
    const std::shared_ptr<SectionReadBuffers>& buffers = nullptr);

// The pool the section reads and their runs use. Not Qt's global pool: the raster paint
// engine hands large fills to that one and the UI thread waits for them, so a sync's runs
// queued there would hold up its frames. Its threads run below the others for the same reason.
[[nodiscard]] QThreadPool& sectionReadPool();
