// The movies grid in a real window over a real box of 50,000 movies: the time of one full
// repaint of a screenful while scrolling (a scroll step, then a synchronous repaint of the
// grid), and the UI thread's CPU time per keystroke of a search, from the key event to the
// screen showing the pass's list (the pass itself runs on a worker, so its wall time is
// reported apart). Goals: a scrolled frame under 8 ms, a keystroke under 2 ms of UI time.
// A keystroke is measured twice: as the event loop runs it (the frames it paints are those
// of the regions that changed: the field's text, and the body as it shows its skeletons and
// then the new list), and with the whole window repainted at the end instead.
// Posters have no image path, so no network is involved: cells paint the no-image picture.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <array>
#include <chrono>
#include <memory>

#include "app/constants/app_theme.h"
#include "app/core/app_scope.h"
#include "app/core/init/app_init.h"
#include "app/core/screen_context.h"
#include "app/providers/posters/movies_provider.h"
#include "app/screens/viewer/movies/movies_screen.h"
#include "app/services/box_service.h"
#include "app/services/sync_manager.h"
#include "app/widgets/grid/poster_grid_view.h"
#include "bench/support/bench_support.h"
#include "platform/box/box_store.h"
#include "platform/images/image_cache.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences_store.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/lists/paint_cache.h"

namespace {

constexpr int kTitles = 50000;
constexpr double kFrameGoalMs = 8.0;
constexpr double kKeystrokeGoalMs = 2.0;
constexpr std::array<const char*, 16> kWords{
    "night", "love",  "river", "city",  "shadow", "king",  "queen",  "road",
    "fire",  "storm", "dream", "blood", "island", "ghost", "secret", "summer"};
constexpr const char* kQuery = "night riv";

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

Movie movieOf(int i, QRandomGenerator& random) {
    Movie m;
    m.id = QStringLiteral("movie-%1").arg(i, 6, 10, QLatin1Char('0'));
    QStringList title;
    for (int w = 0; w < 2 + int(random.bounded(3)); ++w)
        title.append(QString::fromLatin1(kWords[random.bounded(int(kWords.size()))]));
    m.title = title.join(u' ');
    m.genres = {QStringLiteral("Action")};
    m.djName = QStringLiteral("dj %1").arg(i % 97);
    m.price = random.bounded(3) == 0 ? 0 : 50 + 10 * qint64(random.bounded(20));
    m.rating = double(random.bounded(50)) / 10.0;
    m.createdAt =
        QDateTime::fromSecsSinceEpoch(1600000000 + qint64(random.bounded(100000000)), Qt::UTC);
    m.duration = QStringLiteral("1:42:00");
    return m;
}

// The app's scope over a box store in a folder of its own, and a shown movies screen.
struct Window {
    Window() {
        kv::ImageCache::setDefaultFolder(dir.filePath(QStringLiteral("images")));
        store.init(dir.filePath(QStringLiteral("boxes")));
        AppInit::registerAdapters(store);
        kv::bench::putMovies(store, kTitles, &movieOf);
        prefs = std::make_unique<kv::PreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
        sync = std::make_unique<SyncManager>(store, QUrl(QStringLiteral("http://127.0.0.1:1/b")));
        scope = std::make_unique<AppScope>([this](AppScope& s) {
            ScreenContext::Services& services = s.context().services();
            services.boxes = &store;
            services.prefs = prefs.get();
            services.sync = sync.get();
        });
        MoviesProvider& movies = scope->context().holder<MoviesProvider>();
        movies.setSearchText(QString());
        settle();
        screen = std::make_unique<MoviesScreen>();
        screen->resize(1300, 900);
        screen->show();
        settle();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
    ~Window() {
        screen.reset();
        scope.reset();
        sync.reset();
        store.closeAll();
    }

    MoviesProvider& movies() { return scope->context().holder<MoviesProvider>(); }

    void settle() {
        while (movies().isLoading()) {
            QEventLoop loop;
            const auto done =
                QObject::connect(&movies(), &ContentProviderBase::changed, &loop, [&] {
                    if (!movies().isLoading()) loop.quit();
                });
            if (movies().isLoading()) loop.exec();
            QObject::disconnect(done);
        }
    }

    QTemporaryDir dir;
    kv::BoxStore store;
    std::unique_ptr<kv::PreferencesStore> prefs;
    std::unique_ptr<SyncManager> sync;
    std::unique_ptr<AppScope> scope;
    std::unique_ptr<MoviesScreen> screen;
};

// Made on first use; destroyed before the application object.
std::unique_ptr<Window> gWindow;

Window& window() {
    if (!gWindow) gWindow = std::make_unique<Window>();
    return *gWindow;
}

void BM_ScrolledFrame(benchmark::State& state) {
    Window& w = window();
    PosterGridView* grid = w.screen->grid();
    QScrollBar* bar = grid->verticalScrollBar();
    const int step = grid->viewport()->height() / 3;
    double worst = 0;
    for (auto _ : state) {
        const int next = bar->value() + step > bar->maximum() / 50 ? 0 : bar->value() + step;
        const auto start = std::chrono::steady_clock::now();
        bar->setValue(next);
        grid->viewport()->repaint();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1e3);
        QCoreApplication::processEvents();  // images that arrived meanwhile
    }
    state.counters["goal_ms"] = kFrameGoalMs;
    state.counters["worst_ms"] = worst;
    state.counters["titles"] = double(w.movies().items().size());
    state.SetLabel("one full repaint of a screenful after a scroll step");
}

// How a keystroke's last frame reaches the screen.
enum class Frame {
    // The updates the key left pending are painted as the event loop paints them.
    pending,
    // The whole window is repainted at once.
    fullRepaint,
};

// Types the query into the search field, key by key, each from an empty field and the full
// list; every keystroke is timed from its key event until its list is on screen.
void typeQuery(benchmark::State& state, Frame frame) {
    Window& w = window();
    QLineEdit* edit = w.screen->header()->searchField()->lineEdit();
    const QString query = QString::fromLatin1(kQuery);
    double uiMs = 0;
    double wallMs = 0;
    double frameMs = 0;  // of which the last frame
    // From an empty field and the full list on screen (the clear's frame is not the key's).
    const auto clearField = [&] {
        edit->clear();
        w.movies().setSearchText(QString());
        w.settle();
        QCoreApplication::processEvents();
    };
    // One untimed round warms what a running app has warm (the holder's passes, the heap);
    // then the painted card parts are dropped, so that the first timed round paints every
    // card it shows for the first time, as typing a new query does, whichever run is first.
    clearField();
    for (const QChar key : query) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
        QCoreApplication::sendEvent(edit, &press);
        w.settle();
        QCoreApplication::processEvents();
    }
    kv::PaintCache::shared().clear();
    for (auto _ : state) {
        clearField();
        double iterationUiMs = 0;
        for (const QChar key : query) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMs();
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
            QCoreApplication::sendEvent(edit, &press);
            // The pass runs on a worker meanwhile; the loop paints what the key changed.
            w.settle();
            const double frameStart = threadCpuMs();
            if (frame == Frame::pending) {
                QCoreApplication::processEvents();
            } else {
                w.screen->repaint();
            }
            frameMs += threadCpuMs() - frameStart;
            iterationUiMs += threadCpuMs() - cpuStart;
            wallMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        }
        uiMs += iterationUiMs;
        state.SetIterationTime(iterationUiMs / 1e3 / double(query.size()));
    }
    const double keys = double(state.iterations()) * double(query.size());
    state.counters["ui_ms"] = uiMs / keys;
    state.counters["goal_ms"] = kKeystrokeGoalMs;
    state.counters["wall_ms"] = wallMs / keys;
    state.counters["frame_ms"] = frameMs / keys;
}

void BM_SearchKeystroke(benchmark::State& state) {
    typeQuery(state, Frame::pending);
    state.SetLabel("UI-thread CPU per keystroke, key event to its frames painted by the loop");
}

void BM_SearchKeystrokeFullRepaint(benchmark::State& state) {
    typeQuery(state, Frame::fullRepaint);
    state.SetLabel("the same, the window then repainted whole instead");
}

}  // namespace

BENCHMARK(BM_ScrolledFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_SearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchKeystrokeFullRepaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    kv::setLogEcho(false);
    QApplication app(argc, argv);
    AppTheme::install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    gWindow.reset();
    benchmark::Shutdown();
    return 0;
}
