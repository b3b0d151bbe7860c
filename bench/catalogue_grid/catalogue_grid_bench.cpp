// The movies grid as the app shows it, in a real window on an X display, over the real
// catalogue of the local cloud with its posters:
//
//   xvfb-run -a -s '-screen 0 1920x1080x24' build/release/catalogue_grid_bench
//       [--grid-frames=N] [--grid=0] [benchmark flags]
//
// It starts its own cloud (tools/cloud start --test), serves the generated catalogue of
// 50,000 titles with posters (generate.js --posters-only, made once beside the program),
// runs the app's library sync (SyncManager) into a fresh box and shows the real
// MoviesScreen at 1300x900. The cells fetch their posters over HTTP from devcloud through
// the app's own image pipeline: the image cache's default store on disk (a fresh folder)
// and the grid's DelegateImageSource in memory, decoding on the pool as the app does.
//
// Two passes over the whole list, one frame per 60 Hz tick:
// - steps: a third of the viewport down per frame, from the top to the bottom (once per
//   run: the posters of a first scroll arrive as it goes);
// - jumps: to seeded random positions across the list (three repetitions, other seeds).
// Each pass opens a new screen, as the app does when the tab is opened, so that it starts
// with an empty image source in memory; the disk cache keeps what it holds (the app's
// default store: 1,000 files).
// A frame is the scroll-bar move and a synchronous repaint of the whole viewport, up to
// the flush to the X server; its wall time gives the median, p95 and worst. Between two
// frames the event loop runs until the next tick and the UI thread's CPU time over it is
// the work the arriving images cost (their downloads finishing, decoded images turned to
// pixmaps, the cells' repaints). After each frame the cells on screen are counted by what
// they showed: their poster, or the loading placeholder (or the error image).
// The floor, in the same run and the same viewport: the same positions, each card
// pre-painted once into a pixmap by the grid's own delegate, then a frame is the same
// scroll and repaint with the viewport drawing only those pixmaps. Goals: a frame < 8 ms
// and <= 2x the floor.
//
// Then the keystrokes of a search in the same window (posters shown): the UI thread's CPU
// time per keystroke, from the key event to the screen showing the pass's list (the pass
// runs on a worker; its wall time is reported apart), once as the event loop paints the
// regions that changed and once with the whole window repainted instead. Goal < 2 ms.
// --grid-frames=N caps each grid pass at N frames (a short run for a profiler); --grid=0
// runs only the keystrokes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "app/constants/app_theme.h"
#include "app/core/app_scope.h"
#include "app/core/init/app_init.h"
#include "app/core/screen_context.h"
#include "app/providers/posters/movies_provider.h"
#include "app/screens/viewer/movies/movies_screen.h"
#include "app/services/library_metadata_receiver.h"
#include "app/services/sync_manager.h"
#include "app/utils/media_utils.h"
#include "app/widgets/grid/poster_grid_view.h"
#include "app/widgets/posters/delegate_image_source.h"
#include "bench/support/bench_support.h"
#include "platform/async/async.h"
#include "platform/box/box_store.h"
#include "platform/config/public_bucket.h"
#include "platform/images/image_cache.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences_store.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/lists/paint_cache.h"

namespace {

using kv::bench::fail;
using kv::bench::threadCpuMs;

constexpr int kTitles = 50000;
constexpr QSize kWindowSize(1300, 900);
constexpr double kFrameGoalMs = 8.0;
constexpr double kFloorGoal = 2.0;  // x floor
constexpr double kKeystrokeGoalMs = 2.0;
constexpr double kTickMs = 1000.0 / 60.0;
constexpr int kJumps = 300;
constexpr int kJumpRepetitions = 3;
constexpr int kKeystrokeRepetitions = 3;
constexpr const char* kQuery = "night riv";

// Frames per grid pass at most (--grid-frames), and whether the grid passes run (--grid).
int gFrameCap = 0;
bool gGridPasses = true;

double msSince(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

struct NoMetadata : LibraryMetadataReceiver {
    void updateMetadata(const QString&, std::optional<QStringList>, std::optional<QStringList>,
                        std::optional<QStringList>, std::optional<QStringList>) override {}
};

QCoro::Task<> syncOnce(SyncManager& manager, LibraryMetadataReceiver& metadata, QEventLoop& loop,
                       bool& done) {
    co_await manager.performLibrarySync(metadata);
    done = true;
    loop.quit();
}

// The first cell of the line at the top of the viewport once the scroll bar is at `value`
// (cells are of one size, laid out by lines).
int firstShownRow(PosterGridView& grid, int value) {
    const QRect first = grid.visualRect(grid.model()->index(0, 0));
    const int line =
        (value - (first.top() + grid.verticalScrollBar()->value())) / std::max(1, first.height());
    return std::max(0, line) * std::max(1, grid.columns());
}

// Paints the viewport from pixmaps instead of the grid while active: the floor's frames.
class PrepaintedCards : public QObject {
public:
    explicit PrepaintedCards(PosterGridView& grid) : grid_(grid) {
        grid_.viewport()->installEventFilter(this);
    }

    // Pre-paints, with the grid's delegate, the cards on screen once the scroll bar is at
    // `value`, keeping those of the frame before that are still on screen.
    void prepare(int value) {
        std::map<int, QPixmap> kept;
        const int shift = grid_.verticalScrollBar()->value() - value;
        cards_.clear();
        const QRect shown = grid_.viewport()->rect();
        QAbstractItemModel* model = grid_.model();
        const int rows = model->rowCount();
        const qreal dpr = grid_.devicePixelRatioF();
        for (int row = firstShownRow(grid_, value); row < rows; ++row) {
            const QModelIndex index = model->index(row, 0);
            const QRect rect = grid_.visualRect(index).translated(0, shift);
            if (rect.top() >= shown.bottom()) break;
            if (!rect.intersects(shown)) continue;
            auto found = pixmaps_.find(row);
            if (found == pixmaps_.end()) {
                QPixmap pixmap(rect.size() * dpr);
                pixmap.setDevicePixelRatio(dpr);
                pixmap.fill(Qt::transparent);
                QPainter painter(&pixmap);
                QStyleOptionViewItem option;
                option.initFrom(grid_.viewport());
                option.widget = &grid_;
                option.rect = QRect(QPoint(), rect.size());
                grid_.itemDelegateForIndex(index)->paint(&painter, option, index);
                painter.end();
                found = pixmaps_.emplace(row, std::move(pixmap)).first;
            }
            kept.emplace(row, found->second);
            cards_.append({rect, found->second});
        }
        pixmaps_ = std::move(kept);
    }

    void setActive(bool active) { active_ = active; }
    void clear() {
        pixmaps_.clear();
        cards_.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!active_ || watched != grid_.viewport() || event->type() != QEvent::Paint) return false;
        const QRect dirty = static_cast<QPaintEvent*>(event)->rect();
        QPainter painter(grid_.viewport());
        for (const auto& [rect, pixmap] : std::as_const(cards_)) {
            if (rect.intersects(dirty)) painter.drawPixmap(rect.topLeft(), pixmap);
        }
        return true;
    }

private:
    PosterGridView& grid_;
    bool active_ = false;
    std::map<int, QPixmap> pixmaps_;  // by row
    QList<std::pair<QRect, QPixmap>> cards_;
};

// The local cloud serving the catalogue with posters, the app's scope over a box the
// library sync filled, and a shown movies screen in a window on the display.
struct Window {
    Window() {
        kv::bench::CatalogueOptions catalogue;
        catalogue.titles = kTitles;
        catalogue.posters = true;
        catalogue.folder = kv::bench::defaultCatalogueFolder(kTitles, true);
        cloud.serve(catalogue);
        // The app finds the cloud as a run against a local cloud does: by its environment.
        for (auto it = cloud.env().cbegin(); it != cloud.env().cend(); ++it)
            qputenv(it.key().toUtf8().constData(), it.value().toUtf8());

        kv::ImageCache::setDefaultFolder(dir.filePath(QStringLiteral("images")));
        store.init(dir.filePath(QStringLiteral("boxes")));
        AppInit::registerAdapters(store);
        sync = std::make_unique<SyncManager>(store, QUrl(kv::deployment::publicBucketUrl()));
        QElapsedTimer clock;
        clock.start();
        {
            NoMetadata metadata;
            QEventLoop loop;
            bool done = false;
            kv::detach(QStringLiteral("bench sync"), syncOnce(*sync, metadata, loop, done));
            if (!done) loop.exec();
        }
        syncMs = msSince(clock);
        prefs = std::make_unique<kv::PreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
        scope = std::make_unique<AppScope>([this](AppScope& s) {
            ScreenContext::Services& services = s.context().services();
            services.boxes = &store;
            services.prefs = prefs.get();
            services.sync = sync.get();
        });
        movies().setSearchText(QString());
        settle();
        if (movies().items().isEmpty()) fail(QStringLiteral("the sync brought no movies"));
        openScreen();
    }
    ~Window() {
        floor.reset();
        screen.reset();
        scope.reset();
        sync.reset();
        store.closeAll();
    }

    // A new movies screen, shown and exposed, as the app makes one when the tab is opened:
    // its grid's image source starts empty (the decoded images of the one before go with
    // it), the disk cache keeps what it holds.
    void openScreen() {
        floor.reset();
        screen.reset();
        QCoreApplication::processEvents();
        screen = std::make_unique<MoviesScreen>();
        screen->resize(kWindowSize);
        screen->show();
        QElapsedTimer exposed;
        exposed.start();
        while (!screen->windowHandle() || !screen->windowHandle()->isExposed()) {
            if (exposed.elapsed() > 10000) fail(QStringLiteral("the window was never exposed"));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        settle();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        floor = std::make_unique<PrepaintedCards>(*grid());
        QObject::connect(images(), &DelegateImageSource::imageReady, images(),
                         [this] { ++arrived; });
    }

    MoviesProvider& movies() { return scope->context().holder<MoviesProvider>(); }
    PosterGridView* grid() const { return screen->grid(); }
    DelegateImageSource* images() const { return screen->images(); }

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

    kv::bench::Cloud cloud;
    QTemporaryDir dir;
    kv::BoxStore store;
    std::unique_ptr<kv::PreferencesStore> prefs;
    std::unique_ptr<SyncManager> sync;
    std::unique_ptr<AppScope> scope;
    std::unique_ptr<MoviesScreen> screen;
    std::unique_ptr<PrepaintedCards> floor;
    double syncMs = 0;
    qint64 arrived = 0;  // images that reached the grid's source
};

// Made on first use; destroyed before the application object.
std::unique_ptr<Window> gWindow;

Window& window() {
    if (!gWindow) gWindow = std::make_unique<Window>();
    return *gWindow;
}

// The figures of one pass over a list of scroll positions.
struct Pass {
    QList<double> frameMs;       // wall time of each frame
    QList<double> frameCpuMs;    // the UI thread's CPU time within it
    QList<double> betweenCpuMs;  // the UI thread's CPU time from a frame to the next tick
    qint64 posters = 0, placeholders = 0, failed = 0;  // cells at frame time
    qint64 arrived = 0;                                // images arrived during the pass
    double seconds = 0;
    qint64 rssMb = 0;  // at the end
};

double percentile(QList<double> values, double share) {
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = qsizetype(std::ceil(share * double(values.size()))) - 1;
    return values[std::clamp<qsizetype>(at, 0, values.size() - 1)];
}

double median(const QList<double>& values) {
    return percentile(values, 0.5);
}

double worst(const QList<double>& values) {
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The scroll positions of the steps pass: from the top, a third of the viewport each
// frame, to the bottom.
QList<int> stepPositions(Window& w) {
    QScrollBar* bar = w.grid()->verticalScrollBar();
    const int step = std::max(1, w.grid()->viewport()->height() / 3);
    QList<int> out;
    for (int value = 0; value < bar->maximum(); value += step) out.append(value);
    out.append(bar->maximum());
    if (gFrameCap > 0 && out.size() > gFrameCap) out.resize(gFrameCap);
    return out;
}

QList<int> jumpPositions(Window& w, quint32 seed) {
    QRandomGenerator random(seed);
    const int max = w.grid()->verticalScrollBar()->maximum();
    QList<int> out;
    const int count = gFrameCap > 0 ? std::min(gFrameCap, kJumps) : kJumps;
    for (int i = 0; i < count; ++i) out.append(int(random.bounded(max + 1)));
    return out;
}

// How the cells on screen were painted: with their poster, the placeholder or the error.
void countCells(Window& w, Pass& pass) {
    PosterGridView* grid = w.grid();
    const QRect shown = grid->viewport()->rect();
    const PosterGridModel<Movie>& model = w.screen->model();
    for (int row = firstShownRow(*grid, grid->verticalScrollBar()->value());
         row < model.itemCount(); ++row) {
        const QRect rect = grid->visualRect(model.index(row, 0));
        if (rect.top() >= shown.bottom()) break;
        if (!rect.intersects(shown)) continue;
        const auto status =
            w.images()->statusOf(MediaUtils::fullImagePath(model.at(row).posterUrl));
        if (status == DelegateImageSource::Status::shown) {
            ++pass.posters;
        } else if (status == DelegateImageSource::Status::failed) {
            ++pass.failed;
        } else {
            ++pass.placeholders;
        }
    }
}

// One frame: the scroll to `value` and a synchronous repaint of the whole viewport.
void timeFrame(PosterGridView* grid, int value, Pass& pass) {
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadCpuMs();
    grid->verticalScrollBar()->setValue(value);
    grid->viewport()->repaint();
    pass.frameMs.append(msSince(clock));
    pass.frameCpuMs.append(threadCpuMs() - cpuStart);
}

// The real grid at each position, one frame per tick, the event loop running in between.
Pass realPass(Window& w, const QList<int>& positions) {
    Pass pass;
    PosterGridView* grid = w.grid();
    const qint64 arrivedBefore = w.arrived;
    QElapsedTimer passClock;
    passClock.start();
    for (const int value : positions) {
        QElapsedTimer clock;
        clock.start();
        timeFrame(grid, value, pass);
        countCells(w, pass);
        // Until the next tick: what arrives meanwhile is handled as the app's loop does.
        const double betweenStart = threadCpuMs();
        const double left = kTickMs - msSince(clock);
        if (left >= 1.0) {
            QEventLoop loop;
            QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        } else {
            QCoreApplication::processEvents();
        }
        pass.betweenCpuMs.append(threadCpuMs() - betweenStart);
    }
    pass.seconds = msSince(passClock) / 1e3;
    pass.arrived = w.arrived - arrivedBefore;
    pass.rssMb = kv::bench::statusKb(QStringLiteral("self"), "VmRSS:") / 1024;
    return pass;
}

// The floor: the same positions, the same scroll and repaint, the viewport drawing the
// cards pre-painted before the frame.
Pass floorPass(Window& w, const QList<int>& positions) {
    Pass pass;
    PosterGridView* grid = w.grid();
    QElapsedTimer passClock;
    passClock.start();
    for (const int value : positions) {
        w.floor->prepare(value);
        w.floor->setActive(true);
        timeFrame(grid, value, pass);
        w.floor->setActive(false);
        // The pre-paint asked for images too: their arrivals are no part of the floor.
        QCoreApplication::processEvents();
    }
    w.floor->clear();
    pass.seconds = msSince(passClock) / 1e3;
    return pass;
}

// The grid passes' figures, kept for the summary.
struct GridFigures {
    int titles = 0, columns = 0, stepFrames = 0, jumpFrames = 0;
    double syncMs = 0;
    Pass steps, stepsFloor;
    QList<Pass> jumps, jumpsFloor;
};
GridFigures gGrid;

void printPass(const char* name, const Pass& pass, const Pass& floor) {
    const double cells = double(pass.posters + pass.placeholders + pass.failed);
    std::printf(
        "%-14s %5lld frames %6.1f s  frame median %5.2f p95 %5.2f worst %6.2f ms (cpu median "
        "%5.2f)  floor median %5.2f p95 %5.2f worst %6.2f  ratio %.2fx  between-frames cpu "
        "median %5.2f p95 %5.2f worst %6.2f ms  cells: %.0f%% poster, %.0f%% placeholder, "
        "%lld error  arrived %lld  rss %lld MB\n",
        name, qlonglong(pass.frameMs.size()), pass.seconds, median(pass.frameMs),
        percentile(pass.frameMs, 0.95), worst(pass.frameMs), median(pass.frameCpuMs),
        median(floor.frameMs), percentile(floor.frameMs, 0.95), worst(floor.frameMs),
        median(pass.frameMs) / std::max(1e-6, median(floor.frameMs)), median(pass.betweenCpuMs),
        percentile(pass.betweenCpuMs, 0.95), worst(pass.betweenCpuMs),
        cells > 0 ? 100.0 * double(pass.posters) / cells : 0.0,
        cells > 0 ? 100.0 * double(pass.placeholders) / cells : 0.0, qlonglong(pass.failed),
        qlonglong(pass.arrived), qlonglong(pass.rssMb));
    std::fflush(stdout);
}

void runGridPasses() {
    Window& w = window();
    gGrid.syncMs = w.syncMs;
    gGrid.titles = int(w.movies().items().size());
    gGrid.columns = w.grid()->columns();
    std::printf("grid: %d movies synced in %.0f ms, %d columns, viewport %dx%d, platform %s\n",
                gGrid.titles, gGrid.syncMs, gGrid.columns, w.grid()->viewport()->width(),
                w.grid()->viewport()->height(), qPrintable(QGuiApplication::platformName()));
    // Each pass on a screen of its own: the one before filled the grid's image source.
    const QList<int> steps = stepPositions(w);
    gGrid.stepFrames = int(steps.size());
    gGrid.steps = realPass(w, steps);
    gGrid.stepsFloor = floorPass(w, steps);
    printPass("steps", gGrid.steps, gGrid.stepsFloor);
    for (int r = 0; r < kJumpRepetitions; ++r) {
        w.openScreen();
        const QList<int> jumps = jumpPositions(w, quint32(8 + r));
        gGrid.jumpFrames = int(jumps.size());
        gGrid.jumps.append(realPass(w, jumps));
        gGrid.jumpsFloor.append(floorPass(w, jumps));
        printPass(qPrintable(QStringLiteral("jumps #%1").arg(r + 1)), gGrid.jumps.last(),
                  gGrid.jumpsFloor.last());
    }
    w.grid()->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
}

// How a keystroke's last frame reaches the screen.
enum class Frame {
    // The updates the key left pending are painted as the event loop paints them.
    pending,
    // The whole window is repainted at once.
    fullRepaint,
};

// The mean UI time per keystroke of each repetition, for the summary.
std::map<Frame, QList<double>> gKeystrokeMs;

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
    gKeystrokeMs[frame].append(uiMs / keys);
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

// Each goal beside the same run's figures.
void printSummary() {
    if (gGridPasses && !gGrid.steps.frameMs.isEmpty()) {
        std::printf(
            "\nmovies grid, %d movies, %d columns, a 60 Hz tick per frame; goals: a frame < %.0f "
            "ms and <= %.0fx the pre-painted floor\n",
            gGrid.titles, gGrid.columns, kFrameGoalMs, kFloorGoal);
        std::printf("  %-30s %-22s %-22s %-22s %-10s %-18s %s\n", "pass", "frame median ms",
                    "frame p95 ms", "frame worst ms", "floor ms", "frame / floor",
                    "between-frames CPU median / p95 ms, posters at frame time");
        const auto row = [](const QString& name, const QList<Pass>& real,
                            const QList<Pass>& floor) {
            QList<double> medians, p95s, worsts, floors, ratios, between, between95, shown;
            for (qsizetype i = 0; i < real.size(); ++i) {
                medians.append(median(real[i].frameMs));
                p95s.append(percentile(real[i].frameMs, 0.95));
                worsts.append(worst(real[i].frameMs));
                floors.append(median(floor[i].frameMs));
                ratios.append(medians.last() / std::max(1e-6, floors.last()));
                between.append(median(real[i].betweenCpuMs));
                between95.append(percentile(real[i].betweenCpuMs, 0.95));
                const double cells =
                    double(real[i].posters + real[i].placeholders + real[i].failed);
                shown.append(cells > 0 ? 100.0 * double(real[i].posters) / cells : 0);
            }
            const auto spread = [](const QList<double>& v, int decimals = 2) {
                return v.size() == 1 ? QString::number(v.front(), 'f', decimals)
                                     : kv::bench::describe(kv::bench::spreadOf(v), decimals);
            };
            const double frame = kv::bench::spreadOf(medians).median;
            const double ratio = kv::bench::spreadOf(ratios).median;
            std::printf("  %-30s %-22s %-22s %-22s %-10s %-18s %s / %s, %s%%   [%s %s]\n",
                        qPrintable(name), qPrintable(spread(medians)), qPrintable(spread(p95s)),
                        qPrintable(spread(worsts)), qPrintable(spread(floors)),
                        qPrintable(spread(ratios) + u'x'), qPrintable(spread(between)),
                        qPrintable(spread(between95)), qPrintable(spread(shown, 0)),
                        frame < kFrameGoalMs ? "frame ok" : "frame OVER",
                        ratio <= kFloorGoal ? "ratio ok" : "ratio OVER");
        };
        row(QStringLiteral("steps (%1 frames, once)").arg(gGrid.stepFrames), {gGrid.steps},
            {gGrid.stepsFloor});
        row(QStringLiteral("jumps (%1 frames, %2 reps)")
                .arg(gGrid.jumpFrames)
                .arg(kJumpRepetitions),
            gGrid.jumps, gGrid.jumpsFloor);
    }
    const auto keys = [](Frame frame, const char* name) {
        if (!gKeystrokeMs.count(frame)) return;
        const QList<double>& all = gKeystrokeMs.at(frame);
        const QList<double> last = all.last(std::min<qsizetype>(kKeystrokeRepetitions, all.size()));
        const kv::bench::Spread spread = kv::bench::spreadOf(last);
        std::printf("  %-30s UI CPU per key %s ms (goal < %.0f ms: %s)\n", name,
                    qPrintable(kv::bench::describe(spread, 2)), kKeystrokeGoalMs,
                    spread.median < kKeystrokeGoalMs ? "ok" : "OVER");
    };
    std::printf("\nsearch keystrokes in the same window, median (min-max) of %d repetitions\n",
                kKeystrokeRepetitions);
    keys(Frame::pending, "keystroke, loop paints");
    keys(Frame::fullRepaint, "keystroke, full repaint");
}

// Takes this program's own flags out of argv, for the benchmark library to see only its own.
void takeOwnFlags(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--grid-frames=", 14) == 0) {
            gFrameCap = std::atoi(argv[i] + 14);
        } else if (std::strncmp(argv[i], "--grid=", 7) == 0) {
            gGridPasses = std::atoi(argv[i] + 7) != 0;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
}

}  // namespace

BENCHMARK(BM_SearchKeystroke)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(kKeystrokeRepetitions);
BENCHMARK(BM_SearchKeystrokeFullRepaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(kKeystrokeRepetitions);

int main(int argc, char** argv) {
    kv::setLogEcho(false);
    takeOwnFlags(argc, argv);
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        std::printf("warning: platform %s, not xcb: run it under xvfb-run\n",
                    qPrintable(QGuiApplication::platformName()));
    AppTheme::install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        if (gGridPasses) runGridPasses();
        benchmark::RunSpecifiedBenchmarks();
        printSummary();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "catalogue_grid_bench: %s\n", error.what());
        gWindow.reset();
        return 1;
    }
    gWindow.reset();
    benchmark::Shutdown();
    return 0;
}
