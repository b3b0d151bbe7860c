#include "app/services/sync_manager.h"

#include <simdjson.h>

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/models/map_view/map_view.h"
#include "app/models/posters/episode.h"
#include "app/models/posters/season.h"
#include "app/services/byte_feed.h"
#include "app/services/gzip_reader.h"
#include "app/services/json_variant.h"
#include "app/services/library_manifest.h"
#include "app/services/section_reader.h"
#include "app/utils/heap_trim.h"
#include "platform/async/async.h"
#include "platform/config/public_bucket.h"
#include "platform/log/log.h"
#include "platform/net/http_exchange.h"

namespace {

struct SectionSpec {
    const char* section;
    const char* file;
    const char* versionKey;  // in the manifest and in "_metaBox"
    const char* box;
};

constexpr std::array<SectionSpec, 3> kSections{{
    {"movies", "movies.json.gz", "movies_version", BoxService::kMoviesBox},
    {"series", "series.json.gz", "series_version", BoxService::kSeriesBox},
    {"collections", "collections.json.gz", "collections_version", BoxService::kCollectionsBox},
}};

size_t nextToFetch(const std::array<bool, 3>& plan, size_t from) {
    while (from < plan.size() && !plan[from]) ++from;
    return from;
}

constexpr std::array<ManifestSectionKeys, 3> manifestKeys() {
    std::array<ManifestSectionKeys, 3> keys{};
    for (size_t s = 0; s < kSections.size(); ++s)
        keys[s] = {kSections[s].section, kSections[s].versionKey};
    return keys;
}

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// A section's write met a clear of the library cache: that section is given up.
struct CacheClearedError : std::runtime_error {
    CacheClearedError() : std::runtime_error("The library cache was cleared during the sync") {}
};

// Passes that follow one whose sections a cache clear emptied; more clears than this in a
// row leave the rest to the next sync.
constexpr int kMaxRefillPasses = 2;

QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// simdjson validates UTF-8 strictly, so malformed input fails here.
simdjson::dom::element parseJson(simdjson::dom::parser& parser,
                                 const simdjson::padded_string& text) {
    simdjson::dom::element root;
    if (const auto error = parser.parse(text).get(root))
        fail(QStringLiteral("JSON: %1").arg(QString::fromUtf8(simdjson::error_message(error))));
    return root;
}

simdjson::padded_string padded(const QByteArray& bytes) {
    return simdjson::padded_string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Drops `value` on a pool thread: freeing tens of thousands of records (their box copies
// share the texts, so only the containers and counts go) still takes a frame or two.
template <typename T>
void releaseOnWorker(T&& value) {
    (void)QtConcurrent::run(
        [held = std::forward<T>(value)]() mutable { T gone = std::move(held); });
}

// Writes a downloaded file from its pieces; gives the failure's text, empty on success.
QString writePieces(const QString& path, const QList<QByteArray>& pieces) {
    QFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (qsizetype i = 0; written && i < pieces.size(); ++i)
        written = file.write(pieces[i]) == pieces[i].size();
    if (!written)
        return QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString());
    return QString();
}

QString writeFile(const QString& path, const QByteArray& bytes) {
    return writePieces(path, {bytes});
}

void checkUnsafe(const QString& seriesId) {
    if (!SyncManager::isSafeFileComponent(seriesId))
        fail(QStringLiteral("Unsafe series id \"%1\"").arg(seriesId));
}

// The keys of `keys` that are not among `ids`.
QList<kv::BoxKey> staleKeys(const QList<kv::BoxKey>& keys, const QStringList& ids) {
    const QSet<QString> kept(ids.cbegin(), ids.cend());
    QList<kv::BoxKey> out;
    for (const kv::BoxKey& key : keys)
        if (!kept.contains(key.toString())) out.append(key);
    return out;
}

// The writes of the sync (the files it keeps, the boxes' frames): threads of normal priority,
// so they go to disk while the sections' reads keep the read pool busy, not queued behind
// those reads.
QThreadPool& syncWritePool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;  // lives for the process, like its threads
        made->setMaxThreadCount(3);    // one box file each, and the downloaded files
        return made;
    }();
    return *pool;
}

// A section read on the pool: its frames, or what was wrong with the file.
struct SectionRead {
    SectionFrames frames;
    QString error;
};

SectionRead readSection(const QString& section, const std::shared_ptr<ByteFeed>& compressed,
                        qsizetype maxInflated, std::shared_ptr<const kv::AdapterTable> adapters,
                        const std::shared_ptr<SectionReadBuffers>& buffers) {
    SectionRead out;
    try {
        out.frames =
            readSectionFrames(section, compressed, maxInflated, std::move(adapters), buffers);
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

// Keeps a downloaded file at `path` once all of it has come.
QString writeFed(const QString& path, const std::shared_ptr<ByteFeed>& bytes) {
    return writePieces(path, bytes->pieces());
}

}  // namespace

SyncManager::SyncManager(kv::BoxStore& store, QUrl publicBucketUrl, QObject* parent)
    : QObject(parent), boxService_(store) {
    // The process-wide manager is never destroyed: its private folder goes when the event
    // loop ends (a closed window, SIGTERM or SIGINT), not only with the object.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { tempDir_.remove(); });
    QString base = publicBucketUrl.toString();
    while (base.endsWith(u'/')) base.chop(1);
    libraryUrl_ = QUrl(base + QStringLiteral("/library"));
}

SyncManager& SyncManager::instance() {
    static SyncManager* manager = [] {
        const QUrl host(kv::deployment::publicBucketUrl());
        // Lives for the process, like the store it writes to.
        auto* sync = new SyncManager(kv::BoxStore::instance(), host);
        bool ok = false;
        const qint64 limitMb = qEnvironmentVariable("KORVANE_MAX_INFLATED_MB").toLongLong(&ok);
        if (ok && limitMb > 0) sync->setMaxInflatedSize(qsizetype(limitMb) << 20);
        return sync;
    }();
    return *manager;
}

bool SyncManager::isSafeFileComponent(const QString& id) {
    return !id.isEmpty() && !id.contains(u'/') && !id.contains(u'\\') &&
           !id.contains(QStringLiteral("..")) && !id.contains(QChar(u'\0'));
}

void SyncManager::announce(const QString& section) {
    // Queued: listeners hear it from the event loop, never inside the sync's own call.
    QMetaObject::invokeMethod(
        this, [this, section] { emit onSyncComplete(section); }, Qt::QueuedConnection);
}

QCoro::Task<> SyncManager::performLibrarySync(LibraryMetadataReceiver& metadata,
                                              std::optional<QString> forceSection) {
    if (pending_) {
        kv::log(QStringLiteral(
            "⚠️ SyncManager: Sync already in progress, returning active task..."));
        const QFuture<void> running = *pending_;
        co_await running;
        co_return;
    }
    // A task has one awaiter; joiners wait on this future instead.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    pending_ = promise->future();
    QPointer<SyncManager> self(this);
    const QPointer<LibraryMetadataReceiver> receiver(&metadata);
    bool complete = co_await performSyncInternal(receiver, std::move(forceSection));
    // A clear during the pass emptied what it had written (logout clears, then joins this
    // run): full passes refill the boxes before the joiners hear of the result.
    for (int pass = 0; self && !complete && pass < kMaxRefillPasses; ++pass) {
        kv::log(
            QStringLiteral("🔄 SyncManager: Library cache cleared during the sync, "
                           "syncing again..."));
        complete = co_await self->performSyncInternal(receiver, std::nullopt);
    }
    if (self) self->pending_.reset();
    promise->finish();
}

QCoro::Task<bool> SyncManager::performSyncInternal(QPointer<LibraryMetadataReceiver> metadata,
                                                   std::optional<QString> forceSection) {
    QPointer<SyncManager> self(this);
    const quint64 startEpoch = cacheEpoch_;
    std::exception_ptr error;
    // Each section's read starts once the one before it has read well, while the sections
    // before it are still being written.
    const auto reads = std::make_shared<SectionReads>();
    const std::shared_ptr<SectionReadBuffers> buffers = makeSectionReadBuffers();
    try {
        kv::log(QStringLiteral("🔄 SyncManager: Checking for library updates..."));
        const QString manifestUrl = libraryUrl_.toString() + QStringLiteral("/version.json");
        kv::log(QStringLiteral("🔄 SyncManager: Fetching version.json from %1...").arg(manifestUrl));
        const QByteArray body = co_await fetch(QStringLiteral("version.json"));
        if (!self) co_return true;

        // Parsed on the worker while the file is kept; a failed write fails the run.
        QFuture<QString> writing = QtConcurrent::run(
            &syncWritePool(), &writeFile, tempDir_.filePath(QStringLiteral("version.json")), body);
        QFuture<std::shared_ptr<LibraryManifest>> parsing =
            QtConcurrent::run(&LibraryManifest::parse, body, manifestKeys());
        const std::shared_ptr<LibraryManifest> manifest = co_await parsing;
        if (!self) co_return true;
        const QString written = co_await writing;
        if (!self) co_return true;
        if (!written.isEmpty()) fail(written);
        if (!manifest->error.isEmpty()) fail(manifest->error);
        kv::log(QStringLiteral("✅ SyncManager: version.json fetched successfully."));

        // The metadata lists run to thousands of ids: they are read while the first section
        // downloads. A manifest with a broken entry starts no download.
        const kv::Box<QVariant> metaBox = co_await boxService_.openMapBox();
        QFuture<void> lists = QtConcurrent::run(
            [manifest, adapters = metaBox.adapters()] { manifest->readLists(adapters); });
        SectionsToFetch plan{};
        if (manifest->intact()) {
            // Which sections to fetch, decided before any is written.
            for (size_t s = 0; s < kSections.size(); ++s) {
                const SectionSpec& sectionInfo = kSections[s];
                const QString section = QString::fromLatin1(sectionInfo.section);
                if (forceSection && *forceSection != section) continue;
                const qint64 remote = manifest->sections[s].remote;
                const std::optional<QVariant> storedLocal =
                    co_await boxService_.get<QVariant>(QString::fromLatin1(BoxService::kMetaBox),
                                                       QString::fromLatin1(sectionInfo.versionKey));
                if (!self) co_return true;
                const qint64 local = storedLocal ? storedLocal->toLongLong() : 0;
                kv::log(QStringLiteral("🔍 SyncManager [%1]: Remote=%2, Local=%3")
                            .arg(section)
                            .arg(remote)
                            .arg(local));
                plan[s] = remote > local || forceSection;
                if (plan[s])
                    kv::log(QStringLiteral("🆕 New section version [%1]: %2 > %3")
                                .arg(section)
                                .arg(remote)
                                .arg(local));
            }
            if (const size_t first = nextToFetch(plan, 0); first < kSections.size())
                (*reads)[first].emplace(fetchSection(first, plan, reads, buffers));
        }
        co_await lists;
        if (!self) co_return true;

        // The metadata of every section is taken, even in a forced run.
        for (size_t s = 0; s < kSections.size(); ++s) {
            SectionManifest& section = manifest->sections[s];
            if (!section.present) continue;
            if (!section.error.isEmpty()) fail(section.error);
            const QString name = QString::fromLatin1(kSections[s].section);
            if (metadata)
                metadata->updateMetadata(name, section.lists[0], section.lists[1], section.lists[2],
                                         section.lists[3]);
            kv::Box<QVariant> box = co_await boxService_.openMapBox();
            box.write(*section.stored);
        }

        // Each section is written as soon as it has read well, beside the writes of the
        // sections before it (their boxes are files of their own); the sections are told of
        // in order. A section that fails to read ends the run once the ones before it are
        // written.
        std::array<std::optional<QCoro::Task<>>, 3> writes;
        std::exception_ptr readError;
        for (size_t s = 0; s < kSections.size() && !readError; ++s) {
            if (!plan[s]) continue;
            QCoro::Task<SectionFrames> reading = std::move(*(*reads)[s]);
            (*reads)[s].reset();
            try {
                SectionFrames frames = co_await reading;
                if (!self) co_return true;
                writes[s].emplace(writeSection(s, std::move(frames), manifest->sections[s].remote));
            } catch (...) {
                readError = std::current_exception();
            }
            if (!self) co_return true;
        }
        for (size_t s = 0; s < kSections.size(); ++s) {
            const QString section = QString::fromLatin1(kSections[s].section);
            if (forceSection && *forceSection != section) continue;
            if (!plan[s]) {
                kv::log(QStringLiteral("✅ Section [%1] is up to date.").arg(section));
                announce(section);
                continue;
            }
            if (!writes[s]) break;  // it did not read
            QCoro::Task<> writing = std::move(*writes[s]);
            writes[s].reset();
            try {
                co_await writing;
            } catch (const CacheClearedError&) {
                // Only this section is lost; the pass goes on and the caller passes again.
                if (!self) co_return true;
                continue;
            }
            if (!self) co_return true;
            announce(section);
        }
        if (readError) std::rethrow_exception(readError);

        announce(QStringLiteral("all"));
        co_await boxService_.setLastSync(QStringLiteral("library"));
        if (!self) co_return true;
        kv::log(QStringLiteral("✅ SyncManager: Global library sync complete."));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        kv::log(QStringLiteral("❌ SyncManager Library Sync Error: %1").arg(errorText(error)));
        co_return true;  // a failed pass is not repeated: it would fail again
    }
    // The run's inflate and parse buffers are freed by now; the heap keeps their pages.
    (void)QtConcurrent::run(&trimFreedHeap);
    co_return !self || cacheEpoch_ == startEpoch;
}

QCoro::Task<SectionFrames> SyncManager::fetchSection(size_t index, SectionsToFetch plan,
                                                     std::weak_ptr<SectionReads> reads,
                                                     std::shared_ptr<SectionReadBuffers> buffers) {
    const SectionSpec& sectionInfo = kSections[index];
    const QString section = QString::fromLatin1(sectionInfo.section);
    const QString fileName = QString::fromLatin1(sectionInfo.file);
    QPointer<SyncManager> self(this);
    std::exception_ptr error;
    SectionFrames frames;
    try {
        // The box's adapters encode the frames on the pool; the box itself stays here.
        std::shared_ptr<const kv::AdapterTable> adapters;
        const QString boxName = QString::fromLatin1(sectionInfo.box);
        if (index == 0) adapters = (co_await boxService_.openTypedBox<Movie>(boxName)).adapters();
        if (index == 1) adapters = (co_await boxService_.openTypedBox<Series>(boxName)).adapters();
        if (index == 2)
            adapters = (co_await boxService_.openTypedBox<Collection>(boxName)).adapters();
        kv::log(QStringLiteral("📥 Downloading %1 library (Gzip)...").arg(section));
        kv::log(QStringLiteral("🌐 Section [%1]: Downloading file to %2...")
                    .arg(section, tempDir_.filePath(fileName)));
        // Inflating, parsing and encoding run on the pool as the file arrives, so a large
        // section never holds up the UI thread; the download's end is the read's end.
        const auto compressed = std::make_shared<ByteFeed>();
        const auto unfinished = qScopeGuard([compressed] { compressed->fail(); });
        QFuture<SectionRead> work =
            QtConcurrent::run(&sectionReadPool(), &readSection, section, compressed,
                              maxInflatedSize_, std::move(adapters), buffers);
        // Started in a statement of its own: GCC 12 mishandles temporaries in a co_await.
        QCoro::Task<QByteArray> fetching = fetch(fileName, compressed);
        co_await fetching;
        if (!self) co_return frames;
        compressed->finish();
        kv::log(QStringLiteral("🔓 Section [%1]: Decompressing Gzip file...").arg(section));
        // The file is kept while its read ends; a failed write fails the section.
        QFuture<QString> writing =
            QtConcurrent::run(&syncWritePool(), &writeFed, tempDir_.filePath(fileName), compressed);
        // Moved out of the future: a copy would copy every frame's entry on this thread.
        QCoro::Task<SectionRead> taking = kv::takeResult(std::move(work));
        SectionRead read = co_await taking;
        if (!self) co_return frames;
        if (read.error.isEmpty()) {
            kv::log(QStringLiteral("✅ Section [%1]: Decompressed successfully (%2 items).")
                        .arg(section)
                        .arg(read.frames.count));
            // The next section is asked for once this one has read well, while its file is
            // still being kept. A pass that has ended takes no more.
            if (const auto chain = reads.lock()) {
                if (const size_t next = nextToFetch(plan, index + 1); next < kSections.size())
                    (*chain)[next].emplace(fetchSection(next, plan, reads, buffers));
            }
        }
        const QString written = co_await writing;
        if (!self) co_return frames;
        if (!written.isEmpty()) fail(written);
        if (!read.error.isEmpty()) fail(read.error);
        frames = std::move(read.frames);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        kv::log(
            QStringLiteral("❌ Section [%1] Processing Error: %2").arg(section, errorText(error)));
        std::rethrow_exception(error);
    }
    co_return frames;
}

QCoro::Task<> SyncManager::writeSection(size_t index, SectionFrames frames, qint64 remote) {
    const SectionSpec& sectionInfo = kSections[index];
    const QString section = QString::fromLatin1(sectionInfo.section);
    QPointer<SyncManager> self(this);
    std::exception_ptr error;
    try {
        kv::log(QStringLiteral("⚙️ Section [%1]: %2 items parsed on the background worker, "
                               "persisting...")
                    .arg(section)
                    .arg(frames.count));
        const QString boxName = QString::fromLatin1(sectionInfo.box);
        if (index == 0) co_await replaceSection<Movie>(boxName, frames);
        if (index == 1) co_await replaceSection<Series>(boxName, frames);
        if (index == 2) co_await replaceSection<Collection>(boxName, frames);
        if (!self) co_return;
        co_await boxService_.put<qint64>(QString::fromLatin1(BoxService::kMetaBox),
                                         QString::fromLatin1(sectionInfo.versionKey), remote);
        kv::log(QStringLiteral("✅ Section [%1] sync complete. New Version: %2")
                    .arg(section)
                    .arg(remote));
    } catch (...) {
        error = std::current_exception();
    }
    releaseOnWorker(std::move(frames));
    if (error) {
        kv::log(
            QStringLiteral("❌ Section [%1] Processing Error: %2").arg(section, errorText(error)));
        std::rethrow_exception(error);
    }
}

QCoro::Task<bool> SyncManager::yieldToEventLoop(quint64 epoch) {
    QPointer<SyncManager> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self) co_return false;
    // A half-written section must not be stored as current under its new version.
    if (cacheEpoch_ != epoch) throw CacheClearedError();
    co_return true;
}

template <typename T>
QCoro::Task<> SyncManager::replaceSection(QString boxName, SectionFrames& frames) {
    // Deleting series goes through their seasons and episodes one by one, in slices of a few
    // milliseconds with the event loop running in between.
    constexpr qint64 kSliceNs = 2'000'000;
    const quint64 epoch = cacheEpoch_;
    kv::Box<T> box = co_await boxService_.openTypedBox<T>(boxName);

    // First the records the section no longer holds (a series with its seasons and episodes),
    // found on the pool: tens of thousands of look-ups.
    QList<kv::BoxKey> stale;
    if (box.size() > 0) {
        QFuture<QList<kv::BoxKey>> finding = QtConcurrent::run(&staleKeys, box.keys(), frames.ids);
        stale = co_await finding;
        const bool alive = co_await yieldToEventLoop(epoch);
        if (!alive) co_return;
    }
    if constexpr (std::is_same_v<T, Series>) {
        QElapsedTimer slice;
        slice.start();
        for (const kv::BoxKey& key : stale) {
            co_await boxService_.deleteCompleteSeriesData(key.toString());
            if (slice.nsecsElapsed() < kSliceNs) continue;
            const bool alive = co_await yieldToEventLoop(epoch);
            if (!alive) co_return;
            slice.restart();
        }
    } else if (!stale.isEmpty()) {
        box.deleteAll(stale);
    }

    // The frames go to the file on the pool, a group of batches at a time; the UI thread
    // only enters each group into the box's index.
    constexpr qint64 kGroupBytes = qint64(1) << 20;
    box.reserve(box.size() + frames.count);
    size_t next = 0;
    while (next < frames.batches.size()) {
        std::vector<kv::box::FrameBatch> group;
        qint64 bytes = 0;
        while (next < frames.batches.size() && (group.empty() || bytes < kGroupBytes)) {
            bytes += frames.batches[next].byteSize();
            group.push_back(std::move(frames.batches[next++]));
        }
        const std::shared_ptr<kv::box::PlacedWrite> placed = box.place(std::move(group));
        // Started outside the co_await: GCC 12 mishandles a lambda's captures there.
        QFuture<void> writing = QtConcurrent::run(&syncWritePool(), [placed] { placed->run(); });
        co_await writing;
        const bool alive = co_await yieldToEventLoop(epoch);
        if (!alive) co_return;
        box.finish(placed);
    }
}

SectionRecords SyncManager::_processSectionJson(const QVariantMap& message) {
    simdjson::dom::parser parser;
    return readSectionRecords(
        message.value(QStringLiteral("section")).toString(),
        message.value(QStringLiteral("data")).toByteArray(),
        message
            .value(QStringLiteral("maxBytes"),
                   QVariant::fromValue(qint64(SyncManager::kDefaultMaxInflatedSize)))
            .toLongLong(),
        parser);
}

QCoro::Task<QByteArray> SyncManager::fetch(QString path, std::shared_ptr<ByteFeed> into) {
    kv::net::HttpRequest request;
    request.url = QUrl(libraryUrl_.toString() + u'/' + path);
    if (into) request.onBodyPiece = [into](QByteArray piece) { into->append(std::move(piece)); };
    request.idleTimeout = downloadIdleTimeout_;
    request.totalTimeout = downloadTotalTimeout_;
    kv::net::HttpResponse reply = co_await kv::net::send(network_, std::move(request));
    if (!reply.answered()) fail(QStringLiteral("%1: %2").arg(path, reply.failureText()));
    if (!reply.ok()) fail(QStringLiteral("%1 for %2").arg(reply.failureText(), path));
    if (!tempDir_.isValid()) fail(QStringLiteral("No private temporary folder"));
    co_return std::move(reply.body);
}

QCoro::Task<QByteArray> SyncManager::download(QString path, QString fileName) {
    QByteArray body = co_await fetch(path);
    // On the worker: a disk busy with write-back must not hold up the event loop.
    QFuture<QString> writing = QtConcurrent::run(&writeFile, tempDir_.filePath(fileName), body);
    const QString written = co_await writing;
    if (!written.isEmpty()) fail(written);
    co_return body;
}

QCoro::Task<> SyncManager::fetchSeasonEpisodes(QString seriesId) {
    QPointer<SyncManager> self(this);
    const QString stampKey = QStringLiteral("seasons_sync_%1").arg(seriesId);
    std::exception_ptr error;
    try {
        kv::log(QStringLiteral("📥 SyncManager: Fetching seasons for series %1...").arg(seriesId));
        checkUnsafe(seriesId);
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(seriesId));
        const QByteArray compressed =
            co_await download(QStringLiteral("seasons/%1.json.gz").arg(encoded),
                              QStringLiteral("%1_seasons.json.gz").arg(seriesId));
        if (!self) co_return;

        const QByteArray json = gunzip(compressed, 0, maxInflatedSize_);
        simdjson::dom::parser parser;
        const simdjson::padded_string text = padded(json);
        const simdjson::dom::element root = parseJson(parser, text);
        const QString invalid = QStringLiteral("Invalid seasons data for series %1").arg(seriesId);
        simdjson::dom::object object;
        simdjson::dom::array seasonItems;
        if (root.get(object) || object["seasons"].get(seasonItems)) fail(invalid);

        // Everything is read before anything is deleted, so a bad file keeps the old cache.
        QList<Season> seasons;
        QList<Episode> episodes;
        for (const auto item : seasonItems) {
            QVariantMap seasonMap = jsonToVariant(item).toMap();
            if (!item.is_object() ||
                seasonMap.value(QStringLiteral("id")).typeId() != QMetaType::QString)
                fail(invalid);
            seasonMap.insert(QStringLiteral("seriesId"), seriesId);
            const Season season =
                Season::fromFirestore(MapView::fromVariantMap(seasonMap),
                                      seasonMap.value(QStringLiteral("id")).toString());
            seasons.append(season);
            const QVariant episodeList = seasonMap.value(QStringLiteral("episodes"));
            if (!episodeList.isValid() || episodeList.typeId() == QMetaType::Nullptr) continue;
            if (episodeList.typeId() != QMetaType::QVariantList) fail(invalid);
            for (const QVariant& episodeValue : episodeList.toList()) {
                QVariantMap episodeMap = episodeValue.toMap();
                if (episodeValue.typeId() != QMetaType::QVariantMap ||
                    episodeMap.value(QStringLiteral("id")).typeId() != QMetaType::QString)
                    fail(invalid);
                episodeMap.insert(QStringLiteral("seriesId"), seriesId);
                episodeMap.insert(QStringLiteral("seasonId"), season.id);
                episodes.append(
                    Episode::fromFirestore(MapView::fromVariantMap(episodeMap),
                                           episodeMap.value(QStringLiteral("id")).toString()));
            }
        }

        co_await boxService_.deleteSeriesSeasons(seriesId);
        co_await boxService_.deleteSeriesEpisodes(seriesId);
        co_await boxService_.cacheMultipleSeasons(seasons);
        co_await boxService_.cacheMultipleEpisodes(episodes);
        const QList<Season> cached = co_await boxService_.getSeriesSeasons(seriesId);
        if (!self) co_return;
        kv::log(QStringLiteral("📦 SyncManager: Box now holds %1 seasons for %2")
                    .arg(cached.size())
                    .arg(seriesId));
        co_await boxService_.put<QString>(QString::fromLatin1(BoxService::kMetaBox), stampKey,
                                          BoxService::formatStamp(QDateTime::currentDateTime()));
        kv::log(QStringLiteral("✅ SyncManager: Successfully synced %1 seasons and %2 episodes "
                               "for %3")
                    .arg(seasons.size())
                    .arg(episodes.size())
                    .arg(seriesId));
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    kv::log(QStringLiteral("❌ SyncManager: Failed to fetch seasons for %1: %2")
                .arg(seriesId, errorText(error)));
    // A failed fetch must not leave a stamp that claims the cache is fresh.
    if (self) {
        try {
            co_await boxService_.deleteKey<QVariant>(QString::fromLatin1(BoxService::kMetaBox),
                                                     stampKey);
        } catch (...) {
        }
    }
    std::rethrow_exception(error);
}

QCoro::Task<> SyncManager::clearAllLibraryCache() {
    ++cacheEpoch_;  // a section being written now fails instead of finishing
    kv::log(QStringLiteral("🧹 SyncManager: Clearing all library cache..."));
    co_await boxService_.clearLibraryMetadata();
    co_await boxService_.clearBox<Movie>(QString::fromLatin1(BoxService::kMoviesBox));
    co_await boxService_.clearBox<Series>(QString::fromLatin1(BoxService::kSeriesBox));
    co_await boxService_.clearBox<Collection>(QString::fromLatin1(BoxService::kCollectionsBox));
    kv::log(QStringLiteral("✅ SyncManager: Library cache cleared."));
}
