#include "app/services/section_reader.h"

#include <simdjson.h>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <QFuture>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include "app/models/map_view/map_view.h"
#include "app/services/byte_feed.h"
#include "app/services/gzip_reader.h"
#include "app/services/gzip_stream.h"
#include "app/services/json_array_runs.h"
#include "app/services/library_frames.h"
#include "platform/log/log.h"

namespace {

// About 300 runs for a 50,000-title catalogue: enough to keep every core busy to the end,
// few enough that each run's parser and batch are worth their set-up.
constexpr qsizetype kRunBytes = qsizetype(128) << 10;
constexpr qsizetype kInflateChunk = qsizetype(256) << 10;
constexpr int kReadNice = 10;

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString kindOf(const simdjson::dom::element& value) {
    return ValueView::fromJson(value).describeKind();
}

// Calls `take` with each element of `items` and its id; throws for the first element that
// is no object with a text id.
template <typename Take>
void forEachRecord(const simdjson::dom::array& items, Take&& take) {
    qsizetype index = 0;
    for (const auto item : items) {
        simdjson::dom::object object;
        if (item.get(object)) fail(QStringLiteral("item %1 is not an object").arg(index));
        std::string_view id;
        if (object["id"].get(id)) fail(QStringLiteral("item %1 has no text id").arg(index));
        take(object, textOf(id));
        ++index;
    }
}

template <typename Record>
QList<Record> readRecords(const simdjson::dom::array& items) {
    QList<Record> out;
    out.reserve(static_cast<qsizetype>(items.size()));
    forEachRecord(items, [&out](const simdjson::dom::object& object, const QString& id) {
        out.append(Record::fromFirestore(MapView::fromJson(object), id));
    });
    return out;
}

template <typename Record>
QStringList idsOf(const QList<Record>& records) {
    QStringList ids;
    ids.reserve(records.size());
    for (const Record& record : records) ids.append(record.id);
    return ids;
}

template <typename Record>
kv::box::FrameBatch encode(const QList<Record>& records,
                           const std::shared_ptr<const kv::AdapterTable>& adapters,
                           const std::shared_ptr<kv::box::FramePieces>& pieces = nullptr) {
    kv::box::FrameBatch batch(adapters, pieces);
    batch.reserve(records.size());
    for (const Record& record : records) batch.addPut(kv::BoxKey(record.id), record);
    return batch;
}

// Parsers for the runs of one section, each kept by one run at a time: a parser grown to a
// run's size serves the next run without allocating, and all go with the section.
class ParserPool {
public:
    class Lease {
    public:
        Lease(ParserPool& pool, std::unique_ptr<simdjson::dom::parser> parser)
            : pool_(pool), parser_(std::move(parser)) {}
        ~Lease() { pool_.give(std::move(parser_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        simdjson::dom::parser& operator*() { return *parser_; }

    private:
        ParserPool& pool_;
        std::unique_ptr<simdjson::dom::parser> parser_;
    };

    Lease take() {
        QMutexLocker lock(&mutex_);
        if (free_.empty()) return Lease(*this, std::make_unique<simdjson::dom::parser>());
        auto parser = std::move(free_.back());
        free_.pop_back();
        return Lease(*this, std::move(parser));
    }

private:
    void give(std::unique_ptr<simdjson::dom::parser> parser) {
        QMutexLocker lock(&mutex_);
        free_.push_back(std::move(parser));
    }

    QMutex mutex_;
    std::vector<std::unique_ptr<simdjson::dom::parser>> free_;
};

// Inflates the file on a thread of its own a few pieces ahead of its reader, so inflating
// and cutting the text into runs go side by side.
class InflateAhead {
public:
    InflateAhead(const std::shared_ptr<ByteFeed>& feed, qsizetype maxSize)
        : stream_([feed] { return feed->next(); }, maxSize), producer_([this] { produce(); }) {}
    ~InflateAhead() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        producer_.join();
    }
    InflateAhead(const InflateAhead&) = delete;
    InflateAhead& operator=(const InflateAhead&) = delete;

    // The next piece of text; empty at the end. Throws what inflating threw.
    QByteArray next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty() || ended_; });
        if (ready_.empty()) {
            if (error_) std::rethrow_exception(error_);
            return QByteArray();
        }
        QByteArray piece = std::move(ready_.front());
        ready_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return piece;
    }
    // A piece read, for the producer to fill again.
    void giveBack(QByteArray piece) {
        const std::lock_guard lock(mutex_);
        spare_.push_back(std::move(piece));
    }

private:
    static constexpr size_t kAhead = 4;

    void produce() {
        while (true) {
            QByteArray piece;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return ready_.size() < kAhead || stopped_; });
                if (stopped_) return;
                if (!spare_.empty()) {
                    piece = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            std::exception_ptr error;
            try {
                piece.resize(kInflateChunk);
                piece.resize(stream_.read(piece.data(), kInflateChunk));
            } catch (...) {
                error = std::current_exception();
            }
            const bool last = error || piece.isEmpty();
            {
                const std::lock_guard lock(mutex_);
                if (last) {
                    error_ = error;
                    ended_ = true;
                } else {
                    ready_.push_back(std::move(piece));
                }
            }
            changed_.notify_all();
            if (last) return;
        }
    }

    GzipStream stream_;  // the producer's alone
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QByteArray> ready_;
    std::vector<QByteArray> spare_;
    bool ended_ = false;
    bool stopped_ = false;
    std::exception_ptr error_;
    std::thread producer_;  // last: it starts once the rest is set up
};

// The texts of the runs in flight, each a JSON array with the parser's padding after it.
// Buffers come back once their run is parsed, so a section touches a few fresh pages for
// its runs, not one set per run.
class RunTexts {
public:
    QByteArray take(QByteArrayView run) {
        QByteArray text;
        {
            QMutexLocker lock(&mutex_);
            if (!free_.empty()) {
                text = std::move(free_.back());
                free_.pop_back();
            }
        }
        text.resize(0);  // keeps the capacity
        text.reserve(run.size() + 2 + qsizetype(simdjson::SIMDJSON_PADDING));
        text.append('[');
        text.append(run);
        text.append(']');
        return text;
    }
    void give(QByteArray text) {
        QMutexLocker lock(&mutex_);
        free_.push_back(std::move(text));
    }

private:
    QMutex mutex_;
    std::vector<QByteArray> free_;
};

// One run's records as frames; nullopt when the run is no array of records (the whole
// file is then read again to say why).
struct RunFrames {
    qsizetype count = 0;
    kv::box::FrameBatch batch;
    QStringList ids;
};

}  // namespace

class SectionReadBuffers {
public:
    ParserPool parsers;
    RunTexts texts;
    const std::shared_ptr<kv::box::FramePieces> pieces = std::make_shared<kv::box::FramePieces>();
};

std::shared_ptr<SectionReadBuffers> makeSectionReadBuffers() {
    return std::make_shared<SectionReadBuffers>();
}

namespace {

// QThread's priorities do not reach Linux's normal scheduling class (its one static priority
// is 0), so a pool thread lowers its own nice value the first time it reads a run: the UI
// thread, the download and the inflating go first when the cores are all taken.
void yieldToForegroundThreads() {
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kReadNice);
#endif
}

// The run's records straight from their JSON into frames (library_frames.h), or, when the
// store's adapters do not allow that (`direct` is null), as records encoded.
template <typename Record>
RunFrames framesOf(const simdjson::dom::array& items, qsizetype textBytes,
                   const std::shared_ptr<const kv::AdapterTable>& adapters,
                   const std::shared_ptr<const kv::AdapterTable>& direct,
                   const std::shared_ptr<kv::box::FramePieces>& pieces) {
    if (!direct) {
        const QList<Record> records = readRecords<Record>(items);
        return RunFrames{records.size(), encode(records, adapters, pieces), idsOf(records)};
    }
    RunFrames out{0, kv::box::FrameBatch(direct, pieces), {}};
    out.batch.reserve(qsizetype(items.size()));
    out.ids.reserve(qsizetype(items.size()));
    // The frames take about as many bytes as the text: room for them is made at once.
    qsizetype room = textBytes;
    forEachRecord(items, [&out, &room](const simdjson::dom::object& object, const QString& id) {
        addLibraryPut<Record>(out.batch, object, id, std::exchange(room, 0));
        out.ids.append(id);
        ++out.count;
    });
    return out;
}

template <typename Record>
std::optional<RunFrames> readRun(QByteArray run, SectionReadBuffers& buffers,
                                 const std::shared_ptr<const kv::AdapterTable>& adapters,
                                 const std::shared_ptr<const kv::AdapterTable>& direct) {
    yieldToForegroundThreads();
    // Whatever comes of it, the text goes back for another run.
    const auto giveBack = qScopeGuard([&] { buffers.texts.give(std::move(run)); });
    try {
        ParserPool::Lease parser = buffers.parsers.take();
        simdjson::dom::array items;
        // The run was cut with the parser's padding to spare, so it is parsed in place.
        if ((*parser).parse(run.constData(), size_t(run.size()), false).get(items))
            return std::nullopt;
        return framesOf<Record>(items, run.size(), adapters, direct, buffers.pieces);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

template <typename Record>
const QList<Record>& recordsOf(const SectionRecords& records) {
    if constexpr (std::is_same_v<Record, Movie>) return records.movies;
    if constexpr (std::is_same_v<Record, Series>) return records.series;
    if constexpr (std::is_same_v<Record, Collection>) return records.collections;
}

// The whole-file read, for a file the runs could not read: it throws the error a broken
// file gives; should it read after all, its records are taken.
template <typename Record>
SectionFrames readWhole(const QString& section, const QByteArray& compressed, qsizetype maxInflated,
                        const std::shared_ptr<const kv::AdapterTable>& adapters) {
    simdjson::dom::parser parser;
    SectionRecords records = readSectionRecords(section, compressed, maxInflated, parser);
    SectionFrames out;
    out.count = records.count;
    out.batches.push_back(encode(recordsOf<Record>(records), adapters));
    out.ids = std::move(records.ids);
    return out;
}

template <typename Record>
SectionFrames readFrames(const QString& section, const std::shared_ptr<ByteFeed>& compressed,
                         qsizetype maxInflated, std::shared_ptr<const kv::AdapterTable> adapters,
                         const std::shared_ptr<SectionReadBuffers>& given) {
    const std::shared_ptr<SectionReadBuffers> buffers = given ? given : makeSectionReadBuffers();
    const std::shared_ptr<const kv::AdapterTable> direct = libraryFrameAdapters(adapters);
    // Runs queued beyond this wait for the oldest to end, so their texts come back for the
    // next ones instead of the whole file being copied into fresh texts ahead of the parsers.
    const size_t inFlight = 2 * size_t(std::max(1, sectionReadPool().maxThreadCount()));
    std::vector<QFuture<std::optional<RunFrames>>> jobs;
    size_t waited = 0;
    bool readable = true;
    std::exception_ptr gzipError;
    try {
        InflateAhead text(compressed, maxInflated);
        JsonArrayRuns splitter(kRunBytes);
        std::vector<QByteArrayView> runs;
        while (readable) {
            QByteArray piece = text.next();
            if (piece.isEmpty()) break;
            std::copy_n(piece.constData(), piece.size(), splitter.room(piece.size()));
            splitter.commit(piece.size(), runs);
            text.giveBack(std::move(piece));
            readable = !splitter.failed();
            for (const QByteArrayView run : runs) {
                // A run not started yet is run here.
                if (jobs.size() - waited >= inFlight) jobs[waited++].waitForFinished();
                // The text is moved into the run, not passed as an argument: the pool's task
                // keeps its arguments, and a text still shared when it comes back would be
                // copied, not reused.
                jobs.push_back(QtConcurrent::run(
                    &sectionReadPool(),
                    [&buffers, &adapters, &direct, text = buffers->texts.take(run)]() mutable {
                        return readRun<Record>(std::move(text), *buffers, adapters, direct);
                    }));
            }
            runs.clear();
        }
        readable = readable && splitter.finish();
    } catch (const std::runtime_error&) {
        gzipError = std::current_exception();
    }

    // Every run is waited for (a run not started yet is run here), as they use the parsers.
    SectionFrames out;
    out.batches.reserve(jobs.size());
    for (QFuture<std::optional<RunFrames>>& job : jobs) {
        std::optional<RunFrames> frames = job.takeResult();
        if (!frames) readable = false;
        if (!readable) continue;
        out.count += frames->count;
        out.batches.push_back(std::move(frames->batch));
        out.ids.append(std::move(frames->ids));
    }
    jobs.clear();
    if (gzipError) std::rethrow_exception(gzipError);
    if (!readable) return readWhole<Record>(section, compressed->whole(), maxInflated, adapters);
    kv::log(QStringLiteral("🧵 Worker [%1]: processing %2 items...").arg(section).arg(out.count));
    return out;
}

}  // namespace

QThreadPool& sectionReadPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;  // lives for the process, like its threads
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 1));
        made->setThreadPriority(QThread::LowPriority);
        return made;
    }();
    return *pool;
}

SectionRecords readSectionRecords(const QString& section, const QByteArray& compressed,
                                  qsizetype maxInflated, simdjson::dom::parser& parser) {
    // Inflated with simdjson's padding to spare, so tens of megabytes are parsed in place.
    const QByteArray json = gunzip(compressed, simdjson::SIMDJSON_PADDING, maxInflated);
    simdjson::dom::element root;
    std::optional<simdjson::padded_string> copy;
    const char* text = json.constData();
    if (json.capacity() - json.size() < qsizetype(simdjson::SIMDJSON_PADDING)) {
        copy.emplace(json.constData(), size_t(json.size()));
        text = copy->data();
    }
    if (const auto error = parser.parse(text, size_t(json.size()), false).get(root))
        fail(QStringLiteral("JSON: %1").arg(QString::fromUtf8(simdjson::error_message(error))));
    simdjson::dom::array items;
    // Anything but an array is a broken file, never an empty section.
    if (root.get(items))
        fail(QStringLiteral("Section %1 is %2, not a JSON array").arg(section, kindOf(root)));
    kv::log(
        QStringLiteral("🧵 Worker [%1]: processing %2 items...").arg(section).arg(items.size()));

    SectionRecords out;
    out.count = static_cast<qsizetype>(items.size());
    if (section == u"movies") {
        out.movies = readRecords<Movie>(items);
    } else if (section == u"series") {
        out.series = readRecords<Series>(items);
    } else if (section == u"collections") {
        out.collections = readRecords<Collection>(items);
    }
    out.ids = idsOf(out.movies) + idsOf(out.series) + idsOf(out.collections);
    return out;
}

SectionFrames readSectionFrames(const QString& section, const QByteArray& compressed,
                                qsizetype maxInflated,
                                std::shared_ptr<const kv::AdapterTable> adapters,
                                const std::shared_ptr<SectionReadBuffers>& buffers) {
    return readSectionFrames(section, ByteFeed::of(compressed), maxInflated, std::move(adapters),
                             buffers);
}

SectionFrames readSectionFrames(const QString& section, const std::shared_ptr<ByteFeed>& compressed,
                                qsizetype maxInflated,
                                std::shared_ptr<const kv::AdapterTable> adapters,
                                const std::shared_ptr<SectionReadBuffers>& buffers) {
    if (section == u"movies")
        return readFrames<Movie>(section, compressed, maxInflated, adapters, buffers);
    if (section == u"series")
        return readFrames<Series>(section, compressed, maxInflated, adapters, buffers);
    if (section == u"collections")
        return readFrames<Collection>(section, compressed, maxInflated, adapters, buffers);
    throw std::runtime_error("no such library section: " + section.toStdString());
}
