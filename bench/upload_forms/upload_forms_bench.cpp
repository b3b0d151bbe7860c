// Typing a movie's title on the collection upload's Movies page, ten entries each with a
// 4000 x 6000 JPEG poster (a camera's photo, picked without a size limit), in a shown window:
// the UI thread's longest stall while the keys arrive at a fast typist's pace. A probe timer
// fires every millisecond; a stall is how late it fires, so it counts all the work the loop
// does between two ticks (the key's handling, the pages it refreshes, the frames it paints).
// Also reported: the time of the key event itself. Goal: no stall of 16 ms (one frame) or more.
//
//   upload_forms_bench [--benchmark_filter=...]
//
// The posters are written once per run into a temporary folder.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/constants/app_theme.h"
#include "app/core/app_scope.h"
#include "app/core/init/app_init.h"
#include "app/core/screen_context.h"
#include "app/screens/admin/collection_upload/collection_upload_screen.h"
#include "app/services/sync_manager.h"
#include "bench/support/bench_support.h"
#include "platform/box/box_store.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences_store.h"
#include "toolkit/ui/controls/text_field.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntries = 10;
constexpr QSize kPosterSize(4000, 6000);
constexpr double kStallGoalMs = 16.0;
// About 25 keys a second.
constexpr int kKeyGapMs = 40;
constexpr const char* kTitle = "Night Run";

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A photo-like picture (gradients and edges, so the JPEG is of a camera's weight), written
// once and copied under one name per entry.
QStringList writePosters(const QTemporaryDir& dir) {
    QImage image(kPosterSize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 0xff, (y * 3 ^ x) & 0xff, ((x ^ y) * 5) & 0xff);
    }
    const QString first = dir.filePath(QStringLiteral("poster-0.jpg"));
    if (!image.save(first, "JPEG", 90)) kv::bench::fail(QStringLiteral("no poster written"));
    QStringList paths{first};
    for (int i = 1; i < kEntries; ++i) {
        paths.append(dir.filePath(QStringLiteral("poster-%1.jpg").arg(i)));
        if (!QFile::copy(first, paths.last())) kv::bench::fail(QStringLiteral("no poster copy"));
    }
    return paths;
}

// Runs the event loop for `ms`.
void spinFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The app's scope over boxes in a folder of its own, and the collection upload screen shown
// on its Movies page with ten entries, each with a title and a poster.
struct Window {
    Window() {
        std::printf("writing %d posters of %dx%d ...\n", kEntries, kPosterSize.width(),
                    kPosterSize.height());
        std::fflush(stdout);
        posters = writePosters(dir);
        store.init(dir.filePath(QStringLiteral("boxes")));
        AppInit::registerAdapters(store);
        prefs = std::make_unique<kv::PreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
        sync = std::make_unique<SyncManager>(store, QUrl(QStringLiteral("http://127.0.0.1:1/b")));
        scope = std::make_unique<AppScope>([this](AppScope& s) {
            ScreenContext::Services& services = s.context().services();
            services.boxes = &store;
            services.prefs = prefs.get();
            services.sync = sync.get();
        });
        screen = std::make_unique<CollectionUploadScreen>();
        screen->resize(1300, 900);
        screen->show();
        for (int i = 0; i < kEntries; ++i) {
            screen->addMovieEntry();
            MovieUploadData entry = screen->values().entries[i];
            entry.title = QStringLiteral("Movie %1").arg(i + 1);
            entry.price = 100;
            entry.posterPath = posters[i];
            screen->updateMovieEntry(i, entry);
        }
        screen->goToStep(2);
        QElapsedTimer waited;
        waited.start();
        while (!postersShown()) {
            if (waited.elapsed() > 300'000) kv::bench::fail(QStringLiteral("posters not shown"));
            spinFor(20);
        }
        spinFor(500);  // the page's slide
    }
    ~Window() {
        screen.reset();
        scope.reset();
        sync.reset();
        store.closeAll();
    }

    [[nodiscard]] bool postersShown() const {
        for (int i = 0; i < kEntries; ++i) {
            QWidget* card = screen->moviesForm()->card(i);
            auto* button =
                card ? card->findChild<QToolButton*>(QStringLiteral("posterButton")) : nullptr;
            auto* cell = button ? button->findChild<QLabel*>() : nullptr;
            if (!cell || cell->pixmap().isNull()) return false;
        }
        return true;
    }

    QTemporaryDir dir;
    QStringList posters;
    kv::BoxStore store;
    std::unique_ptr<kv::PreferencesStore> prefs;
    std::unique_ptr<SyncManager> sync;
    std::unique_ptr<AppScope> scope;
    std::unique_ptr<CollectionUploadScreen> screen;
};

// Made on first use; destroyed before the application object.
std::unique_ptr<Window> gWindow;

Window& window() {
    if (!gWindow) gWindow = std::make_unique<Window>();
    return *gWindow;
}

struct Round {
    double longestStallMs = 0;
    QList<double> keyMs;  // each key event's own handling
};

// Types `kTitle` into the first entry's empty title field, one key each `kKeyGapMs`, while
// the probe measures how late the loop comes back to it.
Round typeTitle(Window& w) {
    QLineEdit* edit = w.screen->moviesForm()->titleField(0)->lineEdit();
    edit->setFocus();
    edit->clear();
    spinFor(100);
    const QString title = QString::fromLatin1(kTitle);
    Round round;
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    Clock::time_point last = Clock::now();
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const Clock::time_point now = Clock::now();
        round.longestStallMs = std::max(round.longestStallMs, msBetween(last, now) - 1.0);
        last = now;
    });
    QTimer keys;
    keys.setTimerType(Qt::PreciseTimer);
    keys.setInterval(kKeyGapMs);
    int next = 0;
    QObject::connect(&keys, &QTimer::timeout, &loop, [&] {
        if (next == int(title.size())) {
            keys.stop();
            // What the last key left for the loop (its frames) is measured too.
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            return;
        }
        const QString key(title[next++]);
        const Clock::time_point start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
        QCoreApplication::sendEvent(edit, &release);
        round.keyMs.append(msBetween(start, Clock::now()));
    });
    last = Clock::now();
    probe.start();
    keys.start();
    loop.exec();
    if (edit->text() != title) kv::bench::fail(QStringLiteral("the title was not typed"));
    return round;
}

QList<double> gStalls;
QList<double> gKeys;

void BM_TypeEntryTitle(benchmark::State& state) {
    Window& w = window();
    typeTitle(w);  // untimed: what a running app has warm
    gStalls.clear();
    gKeys.clear();
    for (auto _ : state) {
        const Round round = typeTitle(w);
        gStalls.append(round.longestStallMs);
        gKeys.append(round.keyMs);
        state.SetIterationTime(round.longestStallMs / 1e3);
    }
    const kv::bench::Spread keys = kv::bench::spreadOf(gKeys);
    state.counters["goal_ms"] = kStallGoalMs;
    state.counters["key_median_ms"] = keys.median;
    state.counters["key_max_ms"] = keys.max;
    state.counters["posters_shown"] = w.postersShown() ? 1 : 0;
    state.SetLabel("longest UI-thread stall while typing a title, 10 posters of 4000x6000");
}

void printGoals() {
    if (gStalls.isEmpty()) return;
    const kv::bench::Spread stalls = kv::bench::spreadOf(gStalls);
    std::printf("\ngoals, median (min-max) of the rounds:\n");
    std::printf("  longest stall while typing a title   %s ms   goal < %.0f ms  (%.2fx the goal)\n",
                qPrintable(kv::bench::describe(stalls, 1)), kStallGoalMs,
                stalls.median / kStallGoalMs);
    std::printf("  one key event                        %s ms\n",
                qPrintable(kv::bench::describe(kv::bench::spreadOf(gKeys), 2)));
}

}  // namespace

BENCHMARK(BM_TypeEntryTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    kv::setLogEcho(false);
    QApplication app(argc, argv);
    AppTheme::install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printGoals();
    gWindow.reset();
    benchmark::Shutdown();
    return 0;
}
