// The movies holder's filter-and-sort pass as the grid drives it: one pass per keystroke of
// a typed query, under a genre and rating filter, for every sort key, over a real box of
// 10,000 or 50,000 movies. Each pass is timed from the setSearchText call to the holder's
// last change notification (wall time), and the UI thread's CPU time over the same span
// is the time the pass kept the UI thread busy (the thread sleeps in the event loop while
// the worker runs). Then the pass a grid runs when it opens (no search, no filter) for
// every sort key at both sizes, with its goals beside it. The heap memory the open box and the
// holder hold is reported once.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "app/core/init/app_init.h"
#include "app/providers/posters/movies_provider.h"
#include "bench/support/bench_support.h"
#include "bench/support/run_benchmarks.h"
#include "platform/box/box_store.h"
#include "platform/log/log.h"

namespace {

constexpr std::array<const char*, 24> kWords{
    "night",  "love",   "river", "city",  "shadow", "king",  "queen",   "road",
    "fire",   "storm",  "dream", "blood", "island", "ghost", "last",    "secret",
    "summer", "winter", "war",   "heart", "silent", "wild",  "kingdom", "return"};
constexpr std::array<const char*, 12> kGenres{"Action",  "Drama",  "Comedy",  "Thriller",
                                              "Romance", "Horror", "Sci-Fi",  "Animation",
                                              "Crime",   "Family", "Fantasy", "Documentary"};
// Typed one key at a time; each prefix is one pass.
constexpr const char* kQuery = "night riv";

using kv::bench::threadCpuMs;

// Heap bytes in use, in MB: unlike the resident size it does not hide memory that freed
// blocks are reused for.
double heapMb() {
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

Movie movieOf(int i, QRandomGenerator& random) {
    Movie m;
    m.id = QStringLiteral("movie-%1").arg(i, 6, 10, QLatin1Char('0'));
    QStringList title;
    const int words = 2 + int(random.bounded(3));
    for (int w = 0; w < words; ++w) {
        QString word = QString::fromLatin1(kWords[random.bounded(int(kWords.size()))]);
        if (w == 0 || random.bounded(2)) word[0] = word[0].toUpper();
        title.append(word);
    }
    m.title = title.join(u' ');
    const int genreCount = 1 + int(random.bounded(3));
    for (int g = 0; g < genreCount; ++g) {
        const QString genre = QString::fromLatin1(kGenres[random.bounded(int(kGenres.size()))]);
        if (!m.genres.contains(genre)) m.genres.append(genre);
    }
    m.djName = QStringLiteral("DJ %1").arg(QString::fromLatin1(kWords[i % kWords.size()]));
    m.djName += QString::number(i % 97);
    m.price = random.bounded(3) == 0 ? 0 : 50 + 10 * qint64(random.bounded(20));
    m.rating = double(random.bounded(50)) / 10.0;
    m.views = random.bounded(100000);
    m.likes = random.bounded(5000);
    m.purchases = random.bounded(800);
    m.isPopular = random.bounded(10) == 0;
    m.isTrending = random.bounded(10) == 0;
    m.contentRating = static_cast<ContentRating>(random.bounded(4));
    m.quality = static_cast<VideoQuality>(random.bounded(10));
    m.createdAt =
        QDateTime::fromSecsSinceEpoch(1600000000 + qint64(random.bounded(100000000)), Qt::UTC);
    m.updatedAt = m.createdAt;
    m.posterUrl = QStringLiteral("posters/%1.jpg").arg(m.id);
    m.videoPath = QStringLiteral("videos/%1.mp4").arg(m.id);
    m.clipUrl = QStringLiteral("clips/%1.mp4").arg(m.id);
    m.duration = QStringLiteral("1:42:00");
    m.fileSize = QStringLiteral("700 MB");
    m.uploaderId = QStringLiteral("uploader-%1").arg(i % 40);
    return m;
}

// A box of `count` movies in its own folder, opened and read by one holder.
struct Catalogue {
    explicit Catalogue(int count) {
        store.init(dir.path());
        AppInit::registerAdapters(store);
        kv::bench::putMovies(store, count, &movieOf);
        store.closeAll();
        const double beforeBox = heapMb();
        (void)store.openBox<Movie>(QString::fromLatin1(BoxService::kMoviesBox));
        boxMb = heapMb() - beforeBox;
        const double beforeHolder = heapMb();
        movies = std::make_unique<MoviesProvider>(store);
        movies->setFilters({{CatalogueFilterType::genre, QStringList{"action", "drama", "comedy"}},
                            {CatalogueFilterType::contentRating, QStringList{"ge", "pg", "r16"}}});
        settle();
        QThreadPool::globalInstance()->waitForDone();  // lists released off the UI thread
        holderMb = heapMb() - beforeHolder;
        plain = std::make_unique<MoviesProvider>(store);
        settle(*plain);
    }

    void settle() { settle(*movies); }

    // Runs the event loop until the holder's passes have finished.
    static void settle(MoviesProvider& holder) {
        if (!holder.isLoading()) {
            // The pass starts inside the setter call, so it is running by now or finished.
            return;
        }
        QEventLoop loop;
        const auto done = QObject::connect(&holder, &ContentProviderBase::changed, &loop, [&] {
            if (!holder.isLoading()) loop.quit();
        });
        loop.exec();
        QObject::disconnect(done);
    }

    QTemporaryDir dir;
    kv::BoxStore store;
    std::unique_ptr<MoviesProvider> movies;
    std::unique_ptr<MoviesProvider> plain;  // no search, no filter, the default sort
    double boxMb = 0;
    double holderMb = 0;
};

Catalogue& catalogue(int count) {
    static std::map<int, std::unique_ptr<Catalogue>> made;
    auto& slot = made[count];
    if (!slot) slot = std::make_unique<Catalogue>(count);
    return *slot;
}

// The order a viewer picks a sort in: A to Z, the others highest first.
SortOrder orderOf(CatalogueSortType sort) {
    return sort == CatalogueSortType::alphabetical ? SortOrder::asc : SortOrder::desc;
}

// One iteration types the whole query; the time reported is that of one pass (keystroke).
void BM_KeystrokePass(benchmark::State& state) {
    Catalogue& c = catalogue(int(state.range(0)));
    const auto sort = static_cast<CatalogueSortType>(state.range(1));
    c.movies->setSort(sort, orderOf(sort));
    c.settle();
    const QString query = QString::fromLatin1(kQuery);
    double uiMs = 0;
    double firstMs = 0;  // the first keystroke keeps the most titles: the dearest pass
    qsizetype kept = 0;
    for (auto _ : state) {
        double wallMs = 0;
        for (qsizetype typed = 1; typed <= query.size(); ++typed) {
            const auto wallStart = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMs();
            c.movies->setSearchText(query.left(typed));
            c.settle();
            uiMs += threadCpuMs() - cpuStart;
            const double passMs = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - wallStart)
                                      .count();
            wallMs += passMs;
            if (typed == 1) firstMs += passMs;
            kept += c.movies->items().size();
        }
        state.SetIterationTime(wallMs / 1e3 / double(query.size()));
    }
    const double passes = double(state.iterations()) * double(query.size());
    state.counters["ui_ms"] = uiMs / passes;
    state.counters["first_ms"] = firstMs / double(state.iterations());
    state.counters["kept"] = double(kept) / passes;
    state.counters["box_MB"] = c.boxMb;
    state.counters["holder_MB"] = c.holderMb;
    state.SetLabel(sortKeyName(sort).toStdString());
}

// The pass a grid runs when it opens: no search, no filter, the user's sort (the default
// one keeps the box order), over the records already read. The mean pass time of each
// call is kept for the summary, which takes the last kRepetitions (the library calls a
// benchmark a few times to size its iterations before the repetitions).
constexpr int kRepetitions = 3;
std::map<std::pair<int, int>, QList<double>>& plainPassMs() {
    static std::map<std::pair<int, int>, QList<double>> figures;
    return figures;
}

void BM_PlainPass(benchmark::State& state) {
    const int count = int(state.range(0));
    const auto sort = static_cast<CatalogueSortType>(state.range(1));
    Catalogue& c = catalogue(count);
    c.plain->setSort(sort, orderOf(sort));
    Catalogue::settle(*c.plain);
    QThreadPool::globalInstance()->waitForDone();
    double totalMs = 0;
    double uiMs = 0;
    for (auto _ : state) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        c.plain->clearAllFilters();
        Catalogue::settle(*c.plain);
        uiMs += threadCpuMs() - cpuStart;
        const double passMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart)
                .count();
        totalMs += passMs;
        state.SetIterationTime(passMs / 1e3);
        // The old list is released on a pool thread; the next pass starts after it.
        QThreadPool::globalInstance()->waitForDone();
    }
    if (c.plain->items().size() != count) state.SkipWithError("the pass dropped titles");
    plainPassMs()[{count, int(sort)}].append(totalMs / double(state.iterations()));
    state.counters["ui_ms"] = uiMs / double(state.iterations());
    state.SetLabel(sortKeyName(sort).toStdString());
}

// Each goal beside the same run's figures, for every sort key.
void printGoals() {
    constexpr double kPassGoalMs = 16.0;
    // n log n from 10,000 to 50,000 titles.
    const double growthGoal = 5.0 * std::log(50000.0) / std::log(10000.0);
    const auto& figures = plainPassMs();
    std::printf(
        "\nno-search no-filter pass, median (min-max) of the repetitions; goals: at "
        "50,000 < %.0f ms, growth 10,000 to 50,000 <= %.1fx\n",
        kPassGoalMs, growthGoal);
    for (int sort = 0; sort <= int(CatalogueSortType::alphabetical); ++sort) {
        if (!figures.count({10000, sort}) || !figures.count({50000, sort})) continue;
        const auto repetitions = [&figures, sort](int count) {
            const QList<double>& all = figures.at({count, sort});
            return all.last(std::min<qsizetype>(kRepetitions, all.size()));
        };
        const QList<double> smallRuns = repetitions(10000);
        const QList<double> largeRuns = repetitions(50000);
        const kv::bench::Spread large = kv::bench::spreadOf(largeRuns);
        QList<double> growth;
        for (qsizetype i = 0; i < std::min(smallRuns.size(), largeRuns.size()); ++i)
            growth.append(largeRuns[i] / smallRuns[i]);
        std::printf("  %-13s at 50,000 %s ms (%.2fx the goal)   growth %sx   [10,000: %s ms]\n",
                    qPrintable(sortKeyName(static_cast<CatalogueSortType>(sort))),
                    qPrintable(kv::bench::describe(large, 1)), large.median / kPassGoalMs,
                    qPrintable(kv::bench::describe(kv::bench::spreadOf(growth), 2)),
                    qPrintable(kv::bench::describe(kv::bench::spreadOf(smallRuns), 1)));
    }
}

void sortArgs(benchmark::internal::Benchmark* bench) {
    for (int count : {10000, 50000}) {
        for (int sort = 0; sort <= int(CatalogueSortType::alphabetical); ++sort)
            bench->Args({count, sort});
    }
}

}  // namespace

BENCHMARK(BM_KeystrokePass)
    ->Apply(sortArgs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_PlainPass)
    ->Apply(sortArgs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    kv::setLogEcho(false);
    QCoreApplication app(argc, argv);
    return kv::bench::runBenchmarks(argc, argv, &printGoals);
}
