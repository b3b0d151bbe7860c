// The box store against SQLite on the same workload: a box of 100,000 records of about
// 300 bytes. Open (load and decode), 10,000 single puts, one put of 100,000 pairs, and a
// compaction. SQLite holds the same payload bytes in one table (key text, value blob), in
// WAL mode with synchronous=OFF, and decodes them with the same code. A plain read of the
// box file gives the open's reference speed, and a plain read with a CRC-32 of the whole
// file the floor of its goal (printed at the end beside the same run's figures).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>

#include "bench/support/bench_support.h"
#include "bench/support/run_benchmarks.h"
#include "platform/box/box_reader.h"
#include "platform/box/box_store.h"
#include "platform/box/crc32.h"
#include "platform/box/enum_adapter.h"
#include "platform/log/log.h"

namespace {

// Shared by the workloads and by the checks on them, so a changed size moves the seed, the
// expected counts and the per-record averages together. The labels in printGoals spell the numbers
// out and have to be edited by hand.
constexpr int kRecords = 100000;
constexpr int kSinglePuts = 10000;

enum class Kind { movie, series, collection };

// Member order is part of the contract: titleOf and TitleAdapter::read fill this struct by
// position, so a member moved or inserted here has to move in both of them too.
struct Title {
    QString id;
    QString title;
    QString description;
    QStringList genres;
    double price = 0;
    qint64 views = 0;
    double rating = 0;
    bool isPopular = false;
    QDateTime createdAt;
    Kind kind = Kind::movie;
};

class KindAdapter : public kv::EnumAdapter<Kind> {
public:
    KindAdapter() : EnumAdapter(31, 3, Kind::movie) {}
};

class TitleAdapter : public kv::TypeAdapter<Title> {
public:
    int typeId() const override { return 1; }
    // The field numbers tie this to read, which looks each value up by the same number.
    // Renumbering one side alone would decode a value into the wrong member.
    void write(kv::BoxWriter& writer, const Title& t) const override {
        kv::RecordWriter r(writer);
        r.field(0, t.id).field(1, t.title).field(2, t.description).field(3, t.genres);
        r.field(4, t.price).field(5, t.views).field(6, t.rating).field(7, t.isPopular);
        r.field(8, t.createdAt).field(9, t.kind);
    }
    Title read(kv::BoxReader& reader) const override {
        const kv::RecordFields f = reader.readRecord();
        // Numbers 2, 3, 5, 7 and 9 are read with a fallback value and the others without one. The
        // braces fill Title by position, so the order of these lines matters as well as the
        // numbers.
        return Title{f.get<QString>(0),       f.get<QString>(1),
                     f.getOr<QString>(2, {}), f.getOr<QStringList>(3, {}),
                     f.get<double>(4),        f.getOr<qint64>(5, 0),
                     f.get<double>(6),        f.getOr<bool>(7, false),
                     f.get<QDateTime>(8),     f.getOr<Kind>(9, Kind::movie)};
    }
};

// Zero-padding to eight digits makes text order equal number order: 42 gives title-00000042, which
// sorts before title-00000100.
QString keyOf(int i) {
    return QStringLiteral("title-%1").arg(i, 8, 10, QLatin1Char('0'));
}

// The result depends on the arguments alone, so the box and SQLite get equal records. For i = 8
// the price is 151, views are 24, isPopular is false and kind is collection (8 % 3 = 2). The round
// changes nothing but one number in the description, so rounds 0 and 1 give records of equal
// length with different content.
Title titleOf(int i, int round) {
    return Title{keyOf(i),
                 QStringLiteral("A title of some length, number %1").arg(i),
                 QStringLiteral("A description that runs for a while, as catalogue descriptions "
                                "do, round %1, item %2, with a few more words.")
                     .arg(round)
                     .arg(i),
                 {QStringLiteral("Action"), QStringLiteral("Drama"), QStringLiteral("Comedy")},
                 150.0 + i % 7,
                 qint64(i) * 3,
                 4.5,
                 i % 5 == 0,
                 QDateTime::fromMSecsSinceEpoch(1700000000000 + i, Qt::UTC),
                 static_cast<Kind>(i % 3)};
}

QList<std::pair<kv::BoxKey, Title>> allPairs(int round) {
    QList<std::pair<kv::BoxKey, Title>> pairs;
    pairs.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) pairs.append({keyOf(i), titleOf(i, round)});
    return pairs;
}

// One folder, one store and the seed files for every benchmark.
struct World {
    // Builds the seed through the store itself: the adapters are registered first, since opening
    // and writing a box of Title needs them, then the finished file is moved out of the work
    // folder. The benchmarks work on copies of it, so each one can start from the same bytes.
    World() {
        kv::setLogEcho(false);
        store.init(dir.path() + "/work");
        store.registerAdapter(std::make_shared<TitleAdapter>());
        store.registerAdapter(std::make_shared<KindAdapter>());
        {
            auto box = store.openBox<Title>("seed");
            box.putAll(allPairs(0));
            // Integer division of the whole file, so the figure includes each record's key and
            // framing as well as its value.
            payloadBytes = box.stats().fileSize / kRecords;
        }
        // The store has to let go of the box before its file is renamed below.
        store.closeAll();
        seed = dir.path() + "/seed.box";
        QFile::rename(dir.path() + "/work/seed.box", seed);
        // The same frames twice: 100,000 live keys and 100,000 superseded frames.
        QFile dirty(dir.path() + "/dirty.box");
        dirty.open(QIODevice::WriteOnly);
        const QByteArray bytes = readAll(seed);
        dirty.write(bytes);
        dirty.write(bytes);
    }

    static QByteArray readAll(const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // A fresh copy of `from` as the box file of "bench".
    QString install(const QString& from) {
        // QFile::copy does not overwrite an existing file, so the old one is removed first. The
        // caller must have closed the "bench" box before this swaps the file under it.
        const QString to = dir.path() + "/work/bench.box";
        QFile::remove(to);
        QFile::copy(from, to);
        return to;
    }

    // The same bytes the box writes for a value (its frames hold them after the key).
    QByteArray encode(const Title& title) {
        // The adapter snapshot is taken on the first call and kept for later ones. The SQLite
        // write benchmarks call this inside their timed spans, so SQLite's figures include the
        // encoding, as the box's puts do.
        QByteArray out;
        if (!table) table = store.adapters()->snapshot();
        kv::BoxWriter writer(out, *table);
        writer.write(title);
        return out;
    }

    // Declared before the store because members are destroyed in reverse order: the store goes
    // first, and the folder with its files is deleted after it.
    QTemporaryDir dir;
    kv::BoxStore store;
    QString seed;
    qint64 payloadBytes = 0;
    std::shared_ptr<const kv::AdapterTable> table;
};

// Built on the first call. The benchmarks call this ahead of their timing loop, so the cost of
// making the seed files stays out of the measurements.
World& world() {
    static World instance;
    return instance;
}

// ---- box -----------------------------------------------------------------------------

void BM_PlainRead(benchmark::State& state) {
    auto& w = world();
    qint64 bytes = 0;
    for (auto _ : state) {
        QFile file(w.seed);
        file.open(QIODevice::ReadOnly);
        const QByteArray data = file.readAll();
        bytes += data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetBytesProcessed(bytes);
}

// The mean time of one iteration in each call, by benchmark, for the goals. The library
// calls a benchmark a few times to size its iterations before the repetitions; the goals
// take the last kRepetitions calls.
constexpr int kRepetitions = 3;
// Entries come in two grains: plainReadCrc and BM_BoxOpen append one mean per call of the
// benchmark, while Timed appends one value per iteration. The names are plain strings that
// printGoals looks up again, so both ends must spell them alike.
std::map<std::string, QList<double>>& figures() {
    static std::map<std::string, QList<double>> all;
    return all;
}

// Times the measured part of one iteration into figures()[name], as milliseconds.
class Timed {
public:
    explicit Timed(std::string name)
        : name_(std::move(name)), start_(std::chrono::steady_clock::now()) {}
    ~Timed() {
        figures()[name_].append(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
                .count());
    }

private:
    // Declared before start_, so the name is already stored when the clock is read.
    std::string name_;
    std::chrono::steady_clock::time_point start_;
};

// The open's reference: the file read whole and its CRC-32 taken once over all of it, with
// the box's own CRC (folded by carry-less multiplication where the processor can) and with
// zlib's.
template <bool kZlib>
void plainReadCrc(benchmark::State& state, const char* figure) {
    // Opening the file is inside the measured span, as it is for the box. The span ends while the
    // data is still alive, so freeing the buffer is not in the figure. The branch is picked at
    // compile time, so the loop carries no test for it.
    auto& w = world();
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QFile file(w.seed);
        file.open(QIODevice::ReadOnly);
        const QByteArray data = file.readAll();
        if constexpr (kZlib) {
            // zlib takes a 32-bit length, so this single call covers files below 4 GiB; the seed
            // is around 30 MB.
            benchmark::DoNotOptimize(
                ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        } else {
            benchmark::DoNotOptimize(kv::box::crc32(data));
        }
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    figures()[figure].append(totalMs / double(state.iterations()));
}

void BM_PlainReadCrc(benchmark::State& state) {
    plainReadCrc<false>(state, "read+crc");
}

void BM_PlainReadZlibCrc(benchmark::State& state) {
    plainReadCrc<true>(state, "read+zlib crc");
}

void BM_BoxOpen(benchmark::State& state) {
    auto& w = world();
    // One copy serves all the iterations, because the loop opens, counts and closes the box
    // without writing to it.
    const qint64 size = QFileInfo(w.install(w.seed)).size();
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto box = w.store.openBox<Title>("bench");
        if (box.size() != kRecords) state.SkipWithError("wrong size");
        // The clock is read before close, so the figure covers the open and the size check alone.
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        state.PauseTiming();
        box.close();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(size * state.iterations());
    state.counters["payload_B"] = double(w.payloadBytes);
    state.counters["file_MB"] = double(size) / 1e6;
    figures()["open"].append(totalMs / double(state.iterations()));
}

// Each figure's goal beside the same run's figures: the open against reading and checking
// the file, the writes against SQLite (WAL, synchronous off) doing the same work.
void printGoals() {
    std::printf("\ngoals, median (min-max) over the iterations:\n");
    constexpr double kOpenGoal = 3.0;  // x (plain read + CRC-32)
    // QList::last needs a count no larger than the list, hence the min: a run with fewer than
    // three calls uses what it has.
    const QList<double> open =
        figures()["open"].last(std::min<qsizetype>(kRepetitions, figures()["open"].size()));
    // Each label closes the bracket opened in the format string and pads with spaces, so that the
    // two rows line up.
    for (const auto& [figure, label] : {std::pair{"read+crc", "CRC-32)          "},
                                        std::pair{"read+zlib crc", "zlib's CRC-32)   "}}) {
        const QList<double> floor =
            figures()[figure].last(std::min<qsizetype>(kRepetitions, figures()[figure].size()));
        // A benchmark left out by a command-line filter leaves its list empty, and its row is
        // skipped.
        if (open.isEmpty() || floor.isEmpty()) continue;
        QList<double> ratios;
        // Runs are paired by position and the spread is taken over the ratios. Opens of 90, 100
        // and 110 ms over floors of 40, 40 and 50 ms give 2.25, 2.5 and 2.2, so the median is
        // 2.25, where dividing the medians would give 2.5.
        for (qsizetype i = 0; i < std::min(open.size(), floor.size()); ++i)
            ratios.append(open[i] / floor[i]);
        std::printf(
            "  box open / (plain read + %s %sx   goal <= %.1fx on one core   "
            "[open %s ms, %s %s ms]\n",
            label, qPrintable(kv::bench::describe(kv::bench::spreadOf(ratios), 2)), kOpenGoal,
            qPrintable(kv::bench::describe(kv::bench::spreadOf(open), 1)), figure,
            qPrintable(kv::bench::describe(kv::bench::spreadOf(floor), 1)));
    }
    struct Pair {
        const char* label;
        const char* box;
        const char* sqlite;
    };
    // The last two strings of each row must match the names given to Timed in the benchmarks. A
    // name that matches nothing finds an empty list, and the row silently disappears.
    for (const Pair& pair : {Pair{"10,000 single puts", "box single", "sqlite single"},
                             Pair{"put of every key", "box bulk", "sqlite bulk"},
                             Pair{"put of 100,000 new keys", "box bulk new", "sqlite bulk new"},
                             Pair{"compaction / VACUUM", "box compact", "sqlite vacuum"}}) {
        const QList<double>& box = figures()[pair.box];
        // Looking up a missing name inserts an empty list. The reference taken just above stays
        // valid, because inserting into a std::map does not move its other elements.
        const QList<double>& sqlite = figures()[pair.sqlite];
        if (box.isEmpty() || sqlite.isEmpty()) continue;
        // Here the medians themselves are divided, unlike the open's paired ratios: 30 ms against
        // 60 ms prints 0.50x and meets the goal. These benchmarks run a fixed number of iterations
        // without sizing calls, so the whole list counts.
        const double ratio = kv::bench::spreadOf(box).median / kv::bench::spreadOf(sqlite).median;
        std::printf("  %-36s  %.2fx SQLite   goal < 1   [box %s ms, SQLite %s ms]\n", pair.label,
                    ratio, qPrintable(kv::bench::describe(kv::bench::spreadOf(box), 1)),
                    qPrintable(kv::bench::describe(kv::bench::spreadOf(sqlite), 1)));
    }
}

void BM_BoxSinglePuts(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy per iteration starts the superseded count again from nothing, which the
        // check after the puts relies on.
        w.install(w.seed);
        auto box = w.store.openBox<Title>("bench");
        state.ResumeTiming();
        {
            Timed timed("box single");
            // The step of 7 spreads the writes over the key range without repeating one: the last
            // key number is 9,999 * 7 = 69,993, below 100,000, so the remainder never wraps. Every
            // put therefore replaces a different existing record.
            for (int i = 0; i < kSinglePuts; ++i) box.put(keyOf(i * 7 % kRecords), titleOf(i, 1));
        }
        state.PauseTiming();
        // 10,000 puts on distinct existing keys leave exactly 10,000 superseded frames. Another
        // count means a compaction ran in between, and its cost would be mixed into the figure for
        // the puts.
        if (box.stats().superseded != kSinglePuts) state.SkipWithError("compacted");
        box.close();
        state.ResumeTiming();
    }
}

void BM_BoxPutAll(benchmark::State& state) {
    auto& w = world();
    // Argument 0 rewrites the existing keys; argument 1 adds as many new ones, which takes the box
    // from 100,000 to 200,000 records.
    const bool newKeys = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.install(w.seed);
        auto box = w.store.openBox<Title>("bench");
        auto pairs = allPairs(1);
        if (newKeys) {
            // The suffix makes title-00000005 into title-00000005-new, which no seed key equals.
            // This runs while timing is paused, so preparing the keys is not measured.
            for (auto& [key, title] : pairs) key = key.text() + QStringLiteral("-new");
        }
        state.ResumeTiming();
        {
            Timed timed(newKeys ? "box bulk new" : "box bulk");
            box.putAll(pairs);  // rewriting every key triggers a compaction
        }
        state.PauseTiming();
        box.close();
        state.ResumeTiming();
    }
}

void BM_BoxCompact(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.install(w.dir.path() + "/dirty.box");
        auto box = w.store.openBox<Title>("bench");
        // Proves that the doubled file was read as intended: each key's second frame replaced its
        // first, leaving 100,000 frames for the compaction to drop.
        if (box.stats().superseded != kRecords) state.SkipWithError("wrong superseded count");
        state.ResumeTiming();
        {
            // The inner braces end the timer right after the work, before timing is paused and the
            // box is closed.
            Timed timed("box compact");
            box.compact();
        }
        state.PauseTiming();
        box.close();
        state.ResumeTiming();
    }
}

// ---- SQLite --------------------------------------------------------------------------

void check(int rc, sqlite3* db) {
    // Three codes mean success: OK from open, prepare and exec, DONE from a step that has
    // finished, and ROW from a step that has a row. The exception copies the message, so the text
    // outlives the connection.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

struct Sqlite {
    explicit Sqlite(const QString& path) {
        check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
        // The journal mode is stored in the database file, but synchronous belongs to the
        // connection and has to be set on every open. The table must exist before the INSERT is
        // prepared, since preparing checks the statement against the schema. IF NOT EXISTS lets
        // the same constructor create the seed and reopen its copies.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=OFF");
        exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value BLOB)");
        check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (key, value) VALUES (?, ?)", -1,
                                 &put, nullptr),
              db);
    }
    ~Sqlite() {
        // The statement goes first: sqlite3_close refuses to close a connection that still has
        // unfinalized statements.
        sqlite3_finalize(put);
        sqlite3_close(db);
    }
    void exec(const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }
    // Reuses the one prepared statement, so no SQL is parsed per row. Outside a BEGIN each call is
    // a transaction of its own; inside one, the rows are committed together.
    void insert(const QString& key, const QByteArray& value) {
        const QByteArray k = key.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the bind, so the buffers need not
        // outlive the call.
        sqlite3_bind_text(put, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(put, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(put), db);
        // Without the reset, the binds of the next call would be refused, because the statement
        // would still be in its finished run.
        sqlite3_reset(put);
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;
};

// The lambda runs once, on the first call, and its connection is closed before the path is
// returned, so the file can then be copied.
QString sqliteSeed() {
    static const QString path = [] {
        auto& w = world();
        const QString seed = w.dir.path() + "/seed.sqlite";
        Sqlite db(seed);
        db.exec("BEGIN");
        for (int i = 0; i < kRecords; ++i) db.insert(keyOf(i), w.encode(titleOf(i, 0)));
        db.exec("COMMIT");
        // installSqlite copies the main file alone, so the rows still in the write-ahead log have
        // to be moved into it first.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        return seed;
    }();
    return path;
}

QString installSqlite() {
    auto& w = world();
    const QString to = w.dir.path() + "/work/bench.sqlite";
    QFile::remove(to);
    // A log left from the previous database must not sit beside the new copy, where SQLite could
    // take it for that copy's own. The connections to the old file have to be closed before this
    // is called.
    QFile::remove(to + "-wal");
    QFile::remove(to + "-shm");
    QFile::copy(sqliteSeed(), to);
    return to;
}

void BM_SqliteOpen(benchmark::State& state) {
    auto& w = world();
    const QString path = installSqlite();
    for (auto _ : state) {
        Sqlite db(path);
        sqlite3_stmt* all = nullptr;
        check(sqlite3_prepare_v2(db.db, "SELECT key, value FROM kv", -1, &all, nullptr), db.db);
        std::map<kv::BoxKey, QVariant> index;
        auto table = w.store.adapters()->snapshot();
        // The loop ends on any result but a row, so a read error also stops it; the size check
        // below then reports the short index.
        while (sqlite3_step(all) == SQLITE_ROW) {
            // The text is fetched before its length is asked for, so the length is that of the
            // UTF-8 form. These pointers hold until the next step, which is why the row is decoded
            // and its key copied at once.
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
            const QByteArrayView blob(static_cast<const char*>(sqlite3_column_blob(all, 1)),
                                      sqlite3_column_bytes(all, 1));
            kv::BoxReader reader(blob, *table);
            index.insert_or_assign(QString::fromUtf8(key, sqlite3_column_bytes(all, 0)),
                                   reader.readValue());
        }
        sqlite3_finalize(all);
        if (index.size() != kRecords) state.SkipWithError("wrong size");
        state.PauseTiming();
        // Freeing 100,000 decoded values is kept out of the measured time.
        index.clear();
        state.ResumeTiming();
    }
}

void BM_SqliteSinglePuts(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = installSqlite();
        // Held by pointer so that reset can close the connection while timing is paused. Closing
        // the last connection also folds the write-ahead log back into the database file, and that
        // work stays out of the figure.
        auto db = std::make_unique<Sqlite>(path);
        state.ResumeTiming();
        {
            Timed timed("sqlite single");
            // There is no BEGIN here, so each insert commits by itself, as the counterpart of one
            // put. Keys and titles follow the same sequence as in BM_BoxSinglePuts.
            for (int i = 0; i < kSinglePuts; ++i)
                db->insert(keyOf(i * 7 % kRecords), w.encode(titleOf(i, 1)));
        }
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
}

void BM_SqlitePutAll(benchmark::State& state) {
    auto& w = world();
    const bool newKeys = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = installSqlite();
        auto db = std::make_unique<Sqlite>(path);
        auto pairs = allPairs(1);
        state.ResumeTiming();
        {
            Timed timed(newKeys ? "sqlite bulk new" : "sqlite bulk");
            // One transaction around all the rows stands against the single putAll call; without
            // it this would measure 100,000 commits.
            db->exec("BEGIN");
            for (const auto& [key, title] : pairs) {
                db->insert(newKeys ? key.text() + QStringLiteral("-new") : key.text(),
                           w.encode(title));
            }
            db->exec("COMMIT");
        }
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
}

void BM_SqliteVacuum(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = installSqlite();
        auto db = std::make_unique<Sqlite>(path);
        // Replaces every row once, so that VACUUM meets a rewritten table, as the compaction meets
        // a box whose keys were all written twice. The commit is required, since VACUUM cannot run
        // inside a transaction, and the checkpoint leaves no earlier log for it to work through.
        db->exec("BEGIN");
        for (int i = 0; i < kRecords; ++i) db->insert(keyOf(i), w.encode(titleOf(i, 1)));
        db->exec("COMMIT");
        db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        state.ResumeTiming();
        {
            Timed timed("sqlite vacuum");
            db->exec("VACUUM");
        }
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2);
// The repetition count is the constant that printGoals uses to pick the last entries. Raising it
// here alone would leave some repetitions out of the summary.
BENCHMARK(BM_PlainReadCrc)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(kRepetitions);
BENCHMARK(BM_PlainReadZlibCrc)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_BoxOpen)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(kRepetitions);
BENCHMARK(BM_SqliteOpen)->Unit(benchmark::kMillisecond)->MinTime(2);
// Iterations are fixed because each one reinstalls and reopens a full file while timing is paused,
// and a minimum measured time would not bound that setup. It also gives the summary eight samples
// per side.
BENCHMARK(BM_BoxSinglePuts)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_SqliteSinglePuts)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_BoxPutAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_SqlitePutAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_BoxCompact)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_SqliteVacuum)->Unit(benchmark::kMillisecond)->Iterations(6);

int main(int argc, char** argv) {
    // printGoals works from what the benchmarks left in figures(), so it has something to print
    // only after they have run.
    return kv::bench::runBenchmarks(argc, argv, &printGoals);
}
