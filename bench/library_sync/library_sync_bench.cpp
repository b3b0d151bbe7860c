// The library sync of a large generated catalogue served by devcloud.
//
// Each run measures, per stage and summed over the three sections: the download, the
// gunzip, the JSON parse, the mapping to records and the box write, each on its own, with
// the app's own functions. Then the whole sync (SyncManager::performLibrarySync into an
// empty store), its CPU time, its peak memory, and the longest gap between two ticks of a
// 1 ms timer on the event loop while it runs. The floor in the same run is a plain zlib
// inflate plus a simdjson parse of the same bytes. Figures are medians over the runs, with
// the least and greatest beside them; each goal is printed beside its figure.
//
//   library_sync_bench [--titles N] [--runs N] [--catalogue DIR]
//
// It generates the catalogue once (node tools/devcloud/generate.js, kept in DIR), starts
// its own cloud (tools/cloud start --test) and stops it at the end.

#include <malloc.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <time.h>
#include <zlib.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "app/core/init/app_init.h"
#include "app/models/map_view/map_view.h"
#include "app/services/box_service.h"
#include "app/services/gzip_reader.h"
#include "app/services/sync_manager.h"
#include "app/utils/heap_trim.h"
#include "bench/support/bench_support.h"
#include "platform/log/log.h"

namespace {

using kv::bench::fail;

constexpr const char* kSections[] = {"movies", "series", "collections"};
constexpr double kSyncGoal = 3.0;      // x floor
constexpr double kStallGoalMs = 16.0;  // one frame

QByteArray get(QNetworkAccessManager& network, const QUrl& url) {
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        fail(QStringLiteral("GET %1: %2").arg(url.toString(), reply->errorString()));
    return reply->readAll();
}

double msSince(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

qint64 cpuNs(clockid_t which) {
    timespec now{};
    clock_gettime(which, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Wall time and this thread's CPU time of one stage. On a machine shared with other work
// the CPU time is the steadier figure.
struct Span {
    double wall = 0, cpu = 0;
    Span& operator+=(const Span& other) {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
};

class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart() {
        wall_.start();
        cpu_ = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    }
    [[nodiscard]] Span lap() {
        const Span span{msSince(wall_), double(cpuNs(CLOCK_THREAD_CPUTIME_ID) - cpu_) / 1e6};
        restart();
        return span;
    }

private:
    QElapsedTimer wall_;
    qint64 cpu_ = 0;
};

// The floor: one inflate straight into a fresh buffer of the size the gzip trailer states,
// with simdjson's padding, then a parse of it by a parser whose buffers are already large
// enough (a reader of many such files keeps one).
Span floorSpan(const QByteArray& compressed, simdjson::dom::parser& parser) {
    Stopwatch clock;
    const auto* end = reinterpret_cast<const unsigned char*>(compressed.constEnd());
    const size_t size =
        size_t(end[-4]) | size_t(end[-3]) << 8 | size_t(end[-2]) << 16 | size_t(end[-1]) << 24;
    const std::unique_ptr<char[]> buffer(new char[size + simdjson::SIMDJSON_PADDING]);
    z_stream stream{};
    inflateInit2(&stream, 16 + MAX_WBITS);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(buffer.get());
    stream.avail_out = static_cast<uInt>(size);
    const int status = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (status != Z_STREAM_END) fail(QStringLiteral("inflate failed"));
    simdjson::dom::element root;
    if (parser.parse(buffer.get(), size, false).get(root)) fail(QStringLiteral("parse failed"));
    return clock.lap();
}

template <typename Record>
QList<Record> toRecords(const simdjson::dom::array& items) {
    QList<Record> out;
    out.reserve(static_cast<qsizetype>(items.size()));
    for (const auto item : items) {
        const simdjson::dom::object object = item.get_object().value();
        const std::string_view id = object["id"].get_string().value();
        out.append(Record::fromFirestore(MapView::fromJson(object),
                                         QString::fromUtf8(id.data(), qsizetype(id.size()))));
    }
    return out;
}

struct Stages {
    Span download, gunzip, parse, records, boxWrite, floor;
    qint64 compressedBytes = 0, jsonBytes = 0, items = 0;
};

// The records on one thread, then the box write the sync makes (it cuts the same putAll
// into slices between turns of the event loop).
template <typename Record>
void mapAndWrite(const simdjson::dom::array& items, kv::BoxStore& store, const char* box,
                 Stages& stages) {
    Stopwatch clock;
    const QList<Record> records = toRecords<Record>(items);
    stages.records += clock.lap();
    QList<std::pair<kv::BoxKey, Record>> entries;
    entries.reserve(records.size());
    for (const Record& record : records) entries.append({kv::BoxKey(record.id), record});
    clock.restart();
    store.openBox<Record>(QString::fromLatin1(box)).putAll(entries);
    stages.boxWrite += clock.lap();
}

Stages measureStages(QNetworkAccessManager& network, const QUrl& library) {
    Stages stages;
    QTemporaryDir folder;
    kv::BoxStore store;
    store.init(folder.path());
    AppInit::registerAdapters(store);
    QList<QByteArray> files;
    for (const char* section : kSections) {
        Stopwatch clock;
        files.append(get(network, QUrl(library.toString() + u'/' + QLatin1StringView(section) +
                                       QStringLiteral(".json.gz"))));
        stages.download += clock.lap();
        stages.compressedBytes += files.back().size();
    }
    simdjson::dom::parser floorParser;
    for (const QByteArray& file : files) (void)floorSpan(file, floorParser);  // sizes it
    for (const QByteArray& file : files) stages.floor += floorSpan(file, floorParser);

    simdjson::dom::parser parser;  // one for the three sections, as a sync has
    for (qsizetype s = 0; s < files.size(); ++s) {
        const char* section = kSections[s];
        const QByteArray& compressed = files[s];
        Stopwatch clock;

        // As the section worker does it: inflated with room for the parser's padding and
        // parsed in place.
        clock.restart();
        const QByteArray json = gunzip(compressed, simdjson::SIMDJSON_PADDING);
        stages.gunzip += clock.lap();
        stages.jsonBytes += json.size();

        simdjson::dom::element root;
        if (parser.parse(json.constData(), size_t(json.size()), false).get(root))
            fail(QStringLiteral("parse failed"));
        const simdjson::dom::array items = root.get_array().value();
        stages.parse += clock.lap();
        stages.items += qint64(items.size());

        const std::string_view name(section);
        if (name == "movies") mapAndWrite<Movie>(items, store, BoxService::kMoviesBox, stages);
        if (name == "series") mapAndWrite<Series>(items, store, BoxService::kSeriesBox, stages);
        if (name == "collections")
            mapAndWrite<Collection>(items, store, BoxService::kCollectionsBox, stages);
    }
    store.closeAll();
    return stages;
}

struct NoMetadata : LibraryMetadataReceiver {
    void updateMetadata(const QString&, std::optional<QStringList>, std::optional<QStringList>,
                        std::optional<QStringList>, std::optional<QStringList>) override {}
};

using kv::bench::resetPeakMemory;

qint64 statusKb(const char* field) {
    return kv::bench::statusKb(QStringLiteral("self"), field);
}

QCoro::Task<> syncOnce(SyncManager& manager, LibraryMetadataReceiver& metadata, bool& done,
                       QEventLoop& loop) {
    co_await manager.performLibrarySync(metadata);
    done = true;
    loop.quit();
}

struct SyncRun {
    double total = 0;
    double cpu = 0;         // of every thread of the process
    double cpuKernel = 0;   // of it in the kernel
    double cpuUi = 0;       // of it on the UI thread
    qint64 pageFaults = 0;  // minor ones: fresh pages touched
    double longestStall = 0;
    double longestBusyStall = 0;          // the UI thread's own CPU time within one gap
    double busyUser = 0, busySystem = 0;  // of that gap: in the program, in the kernel
    QString stallAfter;                   // the last log line before the longest stall began
    QStringList trace;                    // the log lines, with the time they were written
    qint64 rssBeforeKb = 0, peakKb = 0;
    qsizetype movies = 0, series = 0, collections = 0;
};

SyncRun measureSync(const QUrl& host) {
    SyncRun result;
    QTemporaryDir folder;
    kv::BoxStore store;
    store.init(folder.path());
    AppInit::registerAdapters(store);
    SyncManager manager(store, QUrl(host.toString() + QStringLiteral("/file/korvane-public")));
    NoMetadata metadata;

    QElapsedTimer clock;
    QMutex traceLock;  // the workers log too
    QString lastLine;
    const int sink = kv::addLogSink([&](const QString& line) {
        QMutexLocker lock(&traceLock);
        lastLine = line;
        result.trace.append(QStringLiteral("%1 ms  %2").arg(msSince(clock), 8, 'f', 1).arg(line));
    });
    // A zero-delay timer would keep the UI thread spinning and add a core's worth of CPU time
    // to the process's figure; a 1 ms precise timer sleeps between ticks and still resolves
    // stalls far below a frame.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    qint64 lastTick = 0;
    qint64 lastTickCpu = 0;
    const auto threadTimes = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return std::pair<double, double>(
            usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3,
            usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3);
    };
    std::pair<double, double> lastTimes;
    QString lineAtLastTick;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 nowCpu = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        const double gap = double(now - lastTick) / 1e6;
        const double busy = double(nowCpu - lastTickCpu) / 1e6;
        QMutexLocker lock(&traceLock);
        if (gap > result.longestStall) {
            result.longestStall = gap;
            result.stallAfter = lineAtLastTick;
        }
        const std::pair<double, double> times = threadTimes();
        if (busy > result.longestBusyStall) {
            result.longestBusyStall = busy;
            result.busyUser = times.first - lastTimes.first;
            result.busySystem = times.second - lastTimes.second;
        }
        lastTimes = times;
        if (gap > 16.0)
            result.trace.append(QStringLiteral("%1 ms  -- stall of %2 ms, %3 ms of it busy")
                                    .arg(double(lastTick) / 1e6, 8, 'f', 1)
                                    .arg(gap, 0, 'f', 1)
                                    .arg(busy, 0, 'f', 1));
        lastTick = now;
        lastTickCpu = nowCpu;
        lineAtLastTick = lastLine;
    });

    // Freed memory of earlier work goes back to the system, so the peak is this sync's.
    malloc_trim(0);
    resetPeakMemory();
    result.rssBeforeKb = statusKb("VmRSS:");
    bool done = false;
    QEventLoop loop;
    const qint64 processCpu = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    const qint64 uiCpu = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    rusage usageBefore{};
    getrusage(RUSAGE_SELF, &usageBefore);
    clock.start();
    lastTickCpu = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    lastTimes = threadTimes();
    ticker.start();
    auto task = syncOnce(manager, metadata, done, loop);
    if (!done) loop.exec();
    result.total = msSince(clock);
    result.cpu = double(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - processCpu) / 1e6;
    result.cpuUi = double(cpuNs(CLOCK_THREAD_CPUTIME_ID) - uiCpu) / 1e6;
    rusage usageAfter{};
    getrusage(RUSAGE_SELF, &usageAfter);
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    result.cpuKernel = ms(usageAfter.ru_stime) - ms(usageBefore.ru_stime);
    result.pageFaults = usageAfter.ru_minflt - usageBefore.ru_minflt;
    ticker.stop();
    result.peakKb = statusKb("VmHWM:");
    kv::removeLogSink(sink);

    result.movies = store.openBox<Movie>(QString::fromLatin1(BoxService::kMoviesBox)).size();
    result.series = store.openBox<Series>(QString::fromLatin1(BoxService::kSeriesBox)).size();
    result.collections =
        store.openBox<Collection>(QString::fromLatin1(BoxService::kCollectionsBox)).size();
    store.closeAll();
    return result;
}

double median(const QList<double>& values) {
    return kv::bench::spreadOf(values).median;
}

}  // namespace

int main(int argc, char** argv) {
    keepFewHeapArenas();  // as the app's start-up sets its allocator
    returnLargeBlocksAtOnce();
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    kv::bench::addCatalogueOptions(options);
    options.addOption({QStringLiteral("trace"), QStringLiteral("Print the first sync's log.")});
    options.process(app);
    const kv::bench::CatalogueOptions catalogue = kv::bench::catalogueOptions(options);
    kv::setLogEcho(false);

    try {
        kv::bench::Cloud cloud;
        cloud.serve(catalogue);
        const QUrl library(cloud.url().toString() + QStringLiteral("/file/korvane-public/library"));
        QNetworkAccessManager network;
        std::map<QString, QList<double>> figures;
        const auto add = [&figures](const QString& name, const Span& span) {
            figures[name].append(span.wall);
            figures[name + QStringLiteral(" cpu")].append(span.cpu);
        };
        Stages last;
        for (int i = 0; i < catalogue.runs; ++i) {
            const SyncRun sync = measureSync(cloud.url());
            if (i == 0 && options.isSet(QStringLiteral("trace")))
                for (const QString& line : sync.trace) std::printf("%s\n", qPrintable(line));
            const Stages stages = measureStages(network, library);
            last = stages;
            add(QStringLiteral("download"), stages.download);
            add(QStringLiteral("gunzip"), stages.gunzip);
            add(QStringLiteral("JSON parse"), stages.parse);
            add(QStringLiteral("records"), stages.records);
            add(QStringLiteral("box write"), stages.boxWrite);
            add(QStringLiteral("floor"), stages.floor);
            figures["sync"].append(sync.total);
            figures["sync cpu"].append(sync.cpu);
            figures["stall"].append(sync.longestStall);
            figures["busy stall"].append(sync.longestBusyStall);
            figures["peak"].append(double(sync.peakKb) / 1024.0);
            figures["peak over start"].append(double(sync.peakKb - sync.rssBeforeKb) / 1024.0);
            std::printf(
                "run %d: sync %.0f ms (%.0f ms CPU: %.0f ms in the kernel, %.0f ms on the UI "
                "thread; %lld page faults), floor %.0f ms, longest stall %.1f ms "
                "after \"%s\", UI thread busy at most %.1f ms (user %.0f, kernel %.0f), "
                "peak %.0f MB, boxes %lld/%lld/%lld\n",
                i + 1, sync.total, sync.cpu, sync.cpuKernel, sync.cpuUi, qlonglong(sync.pageFaults),
                stages.floor.wall, sync.longestStall, qPrintable(sync.stallAfter),
                sync.longestBusyStall, sync.busyUser, sync.busySystem, double(sync.peakKb) / 1024.0,
                qlonglong(sync.movies), qlonglong(sync.series), qlonglong(sync.collections));
            std::fflush(stdout);
            if (sync.movies + sync.series + sync.collections != stages.items)
                fail(QStringLiteral("the sync did not fill the boxes"));
        }
        const double floor = median(figures["floor"]);
        const double floorCpu = median(figures["floor cpu"]);
        std::printf("\n%lld titles, %.1f MB gzip, %.1f MB JSON; medians of %d runs\n",
                    qlonglong(last.items), double(last.compressedBytes) / 1e6,
                    double(last.jsonBytes) / 1e6, catalogue.runs);
        std::printf("%-30s %9s %8s %9s %8s\n", "stage (one thread)", "wall ms", "x floor", "CPU ms",
                    "x floor");
        for (const char* stage : {"download", "gunzip", "JSON parse", "records", "box write"}) {
            const double wall = median(figures[stage]);
            const double cpu = median(figures[QString::fromLatin1(stage) + " cpu"]);
            std::printf("%-30s %9.1f %8.2f %9.1f %8.2f\n", stage, wall, wall / floor, cpu,
                        cpu / floorCpu);
        }
        std::printf("%-30s %9.1f %8.2f %9.1f %8.2f\n", "floor: inflate + simdjson", floor, 1.0,
                    floorCpu, 1.0);
        QList<double> ratios, cpuRatios;
        for (qsizetype i = 0; i < figures["sync"].size(); ++i) {
            ratios.append(figures["sync"][i] / figures["floor"][i]);
            cpuRatios.append(figures["sync cpu"][i] / figures["floor cpu"][i]);
        }
        const auto spread = [&figures](const char* name, int decimals = 1) {
            return kv::bench::describe(kv::bench::spreadOf(figures[name]), decimals).toLocal8Bit();
        };
        std::printf("%-30s %9.1f %8.2f %9.1f\n", "whole sync", median(figures["sync"]),
                    median(ratios), median(figures["sync cpu"]));
        std::printf("\ngoals, median (min-max) of %d runs:\n", catalogue.runs);
        std::printf(
            "  whole sync / floor          %sx   goal <= %.1fx   [sync %s ms, floor %s ms, "
            "CPU of all threads %s ms]\n",
            qPrintable(kv::bench::describe(kv::bench::spreadOf(ratios), 2)), kSyncGoal,
            spread("sync", 0).constData(), spread("floor", 0).constData(),
            spread("sync cpu", 0).constData());
        std::printf(
            "  sync CPU / floor CPU        %sx   goal <= %.1fx   [CPU of all threads %s ms, "
            "floor %s ms on one]\n",
            qPrintable(kv::bench::describe(kv::bench::spreadOf(cpuRatios), 2)), kSyncGoal,
            spread("sync cpu", 0).constData(), spread("floor cpu", 0).constData());
        std::printf(
            "  longest UI-thread stall     %s ms   goal < %.0f ms   [UI thread busy at most "
            "%s ms of it]\n",
            spread("stall").constData(), kStallGoalMs, spread("busy stall").constData());
        std::printf("  peak memory (VmHWM)         %s MB   [%s MB above the start of the sync]\n",
                    spread("peak", 0).constData(), spread("peak over start", 0).constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "library_sync_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
