// The relaunch and the resident memory of the real program (korvane, the Release build
// beside this benchmark) against the local cloud serving a generated catalogue.
//
// Each run starts korvane in a fresh home, waits for its library sync to finish and for
// the program to go quiet (the holders have reloaded), then reads its resident size
// (VmRSS, the steady figure) and its peak (VmHWM). Then korvane is started again over
// the synced home: the relaunch is the time from the exec to the first pixels the window
// shows on the X display (a row of the screen across the window, read from the X server,
// first differs from what it showed before the exec); the time the app logs from the
// callback after its first frame is printed beside it. The floor of the relaunch is the
// same run's minimal Qt window (minimal_window) of the same size at the same place, from
// its exec to its first pixels. Run it on a display of its own with no window manager
// (xvfb-run -a -s "-screen 0 1920x1080x24"), where windows open where they ask.
// After the first frame the splash loads the
// catalogue holders; the time the last of them has its list is printed too, and the longest
// stall of the UI thread from the first frame until then, as the app's stall probe logs it
// (on for the relaunch only). Each goal is printed beside its figure.
//
//   relaunch_bench [--titles N] [--runs N] [--catalogue DIR] [--trace]

#include <signal.h>
#include <xcb/xcb.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/support/bench_support.h"
#include "platform/log/log.h"

namespace {

using kv::bench::fail;

constexpr double kRelaunchGoalMs = 500.0;
constexpr double kSteadyGoalMb = 150.0;
constexpr double kPeakGoalMb = 200.0;
constexpr double kStallGoalMs = 16.0;
// Logged from the callback that runs right after the app's first frame.
constexpr const char* kFirstFrameLine = "SyncManager: Checking for library updates...";
constexpr const char* kSyncedLine = "SyncManager: Global library sync complete.";
constexpr const char* kFloorLine = "first frame";
// The splash loads the three catalogue holders after the first frame.
constexpr const char* kLoadedLines[] = {"✅ [moviesBox] Filtered to", "✅ [seriesBox] Filtered to",
                                        "✅ [collectionsBox] Filtered to"};
// The app's stall probe, once the splash has loaded the catalogue:
// "⏱️ UI stall probe: longest stall 3.2 ms (2.9 ms busy) from the first frame ...".
constexpr const char* kStallProbeVariable = "KORVANE_UI_STALL_PROBE";
constexpr const char* kStallLine = "UI stall probe: longest stall ";

// The bench's own connection to the X display, open for the whole run: with no client left
// between two programs the server would reset, and a look during the reset finds no screen.
class Display {
public:
    Display() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_))
            fail(QStringLiteral("no X display to watch: run under xvfb-run"));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // One row of the screen across the middle of where the programs' windows open (at
    // 10, 10, 1280 x 720), as the X server holds it.
    [[nodiscard]] QByteArray row() const {
        const xcb_get_image_cookie_t cookie = xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                            root_, 10, 10 + 360, 1280, 1, ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
        if (!reply) return {};
        QByteArray pixels(reinterpret_cast<const char*>(xcb_get_image_data(reply)),
                          xcb_get_image_data_length(reply));
        std::free(reply);
        return pixels;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

// The row as it was when the watch began; the first look that differs from it is the
// first pixels a program shows.
class ScreenRow {
public:
    explicit ScreenRow(const Display& display) : display_(display), before_(display.row()) {
        if (before_.isEmpty()) fail(QStringLiteral("the X server gave no pixels of the screen"));
    }
    [[nodiscard]] bool changed() const { return display_.row() != before_; }

private:
    const Display& display_;
    QByteArray before_;
};

// A program run with its output read line by line, each line with the time since the exec.
class Run {
public:
    Run(const QString& program, const QProcessEnvironment& env) {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyRead, [this] { readLines(); });
        clock_.start();
        process_.start(program, {});
        if (!process_.waitForStarted(30000)) fail(QStringLiteral("cannot start %1").arg(program));
    }
    ~Run() { stop(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The time of the first line holding `text`, waiting up to `timeoutMs` for it.
    double waitFor(const char* text, int timeoutMs) { return waitForLine(text, timeoutMs).first; }

    // The first line holding `text` with its time, waiting up to `timeoutMs` for it.
    std::pair<double, QByteArray> waitForLine(const char* text, int timeoutMs) {
        const QByteArray needle(text);
        QElapsedTimer waited;
        waited.start();
        while (true) {
            for (const auto& entry : lines_) {
                if (entry.second.contains(needle)) return entry;
            }
            if (process_.state() == QProcess::NotRunning)
                fail(QStringLiteral("the program ended before \"%1\":\n%2")
                         .arg(QLatin1StringView(text), QString::fromUtf8(tail())));
            if (waited.elapsed() > timeoutMs)
                fail(QStringLiteral("no \"%1\" within %2 s:\n%3")
                         .arg(QLatin1StringView(text))
                         .arg(timeoutMs / 1000)
                         .arg(QString::fromUtf8(tail())));
            process_.waitForReadyRead(100);
        }
    }

    // The time the screen row first differs, looking about every millisecond.
    double waitForPixels(const ScreenRow& row, int timeoutMs) {
        QElapsedTimer waited;
        waited.start();
        while (!row.changed()) {
            if (process_.state() == QProcess::NotRunning)
                fail(QStringLiteral("the program ended before it showed a pixel:\n%1")
                         .arg(QString::fromUtf8(tail())));
            if (waited.elapsed() > timeoutMs)
                fail(QStringLiteral("no pixels within %1 s").arg(timeoutMs / 1000));
            process_.waitForReadyRead(1);
        }
        return msNow();
    }

    // Returns once nothing has been written for `quietMs` (at most `timeoutMs`).
    void waitQuiet(int quietMs, int timeoutMs) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            const double last = lines_.isEmpty() ? 0 : lines_.back().first;
            if (msNow() - last >= quietMs) return;
            process_.waitForReadyRead(100);
        }
    }

    // Each line with the time it was read, in ms since the exec.
    [[nodiscard]] QStringList trace() const {
        QStringList out;
        for (const auto& [ms, line] : lines_)
            out.append(QStringLiteral("%1 ms  %2").arg(ms, 8, 'f', 1).arg(QString::fromUtf8(line)));
        return out;
    }

    [[nodiscard]] QString pid() const { return QString::number(process_.processId()); }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(60000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

private:
    double msNow() const { return double(clock_.nsecsElapsed()) / 1e6; }

    void readLines() {
        while (process_.canReadLine()) lines_.append({msNow(), process_.readLine().trimmed()});
    }

    QByteArray tail() const {
        QByteArray out;
        for (qsizetype i = std::max<qsizetype>(0, lines_.size() - 30); i < lines_.size(); ++i)
            out += lines_[i].second + '\n';
        return out;
    }

    QProcess process_;
    QElapsedTimer clock_;
    QList<std::pair<double, QByteArray>> lines_;
};

// A home of its own for the program: data, settings, cache and temporary files.
QProcessEnvironment environmentFor(const QTemporaryDir& home, const kv::bench::Cloud& cloud) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    const QString tmp = home.filePath(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    for (auto it = cloud.env().cbegin(); it != cloud.env().cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

QString inBenchFolder(const char* program) {
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1StringView(program);
}

// The stall probe's two figures from its line: the longest stall and its busy part, in ms.
std::pair<double, double> stallOf(const QByteArray& line) {
    static const QRegularExpression figures(
        QStringLiteral("longest stall ([0-9.]+) ms \\(([0-9.]+) ms busy\\)"));
    const QRegularExpressionMatch match = figures.match(QString::fromUtf8(line));
    if (!match.hasMatch())
        fail(QStringLiteral("unreadable stall line: ") + QString::fromUtf8(line));
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

QByteArray goal(double figure, double target) {
    return QStringLiteral("%1x the goal").arg(figure / target, 0, 'f', 2).toLocal8Bit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    kv::bench::addCatalogueOptions(options);
    options.addOption({QStringLiteral("trace"),
                       QStringLiteral("Print the first relaunch's log up to a second after its "
                                      "first frame.")});
    options.process(app);
    const kv::bench::CatalogueOptions catalogue = kv::bench::catalogueOptions(options);
    kv::setLogEcho(false);

    try {
        const Display display;
        kv::bench::Cloud cloud;
        cloud.serve(catalogue);
        const QString korvane = inBenchFolder("korvane");
        QList<double> syncMs, steadyMb, peakMb, relaunchMs, frameLineMs, loadedMs, floorMs, stallMs,
            busyMs;
        for (int i = 0; i < catalogue.runs; ++i) {
            QTemporaryDir home;
            if (!home.isValid()) fail(QStringLiteral("no temporary folder"));
            const QProcessEnvironment env = environmentFor(home, cloud);
            {
                Run first(korvane, env);
                syncMs.append(first.waitFor(kSyncedLine, 600'000));
                first.waitQuiet(3000, 60'000);
                steadyMb.append(double(kv::bench::statusKb(first.pid(), "VmRSS:")) / 1024.0);
                peakMb.append(double(kv::bench::statusKb(first.pid(), "VmHWM:")) / 1024.0);
            }
            {
                const ScreenRow row(display);
                Run floor(inBenchFolder("minimal_window"), env);
                floorMs.append(floor.waitForPixels(row, 60'000));
                floor.waitFor(kFloorLine, 60'000);
            }
            {
                QProcessEnvironment probed = env;
                probed.insert(QString::fromLatin1(kStallProbeVariable), QStringLiteral("1"));
                const ScreenRow row(display);
                Run relaunch(korvane, probed);
                relaunchMs.append(relaunch.waitForPixels(row, 60'000));
                frameLineMs.append(relaunch.waitFor(kFirstFrameLine, 60'000));
                double loaded = 0;
                for (const char* line : kLoadedLines)
                    loaded = std::max(loaded, relaunch.waitFor(line, 60'000));
                loadedMs.append(loaded);
                const auto [stall, busy] = stallOf(relaunch.waitForLine(kStallLine, 60'000).second);
                stallMs.append(stall);
                busyMs.append(busy);
                if (i == 0 && options.isSet(QStringLiteral("trace"))) {
                    relaunch.waitQuiet(1000, 10'000);
                    for (const QString& line : relaunch.trace())
                        std::printf("%s\n", qPrintable(line));
                }
            }
            std::printf(
                "run %d: first launch synced in %.0f ms, then %.0f MB resident (peak %.0f MB); "
                "relaunch to its first pixels %.0f ms (its first-frame line at %.0f ms), "
                "catalogue loaded at %.0f ms (longest UI stall %.1f ms, %.1f ms of it busy), "
                "minimal window %.0f ms\n",
                i + 1, syncMs.back(), steadyMb.back(), peakMb.back(), relaunchMs.back(),
                frameLineMs.back(), loadedMs.back(), stallMs.back(), busyMs.back(), floorMs.back());
            std::fflush(stdout);
        }
        QList<double> overFloor;
        for (qsizetype i = 0; i < relaunchMs.size(); ++i)
            overFloor.append(relaunchMs[i] / floorMs[i]);
        using kv::bench::describe;
        using kv::bench::spreadOf;
        const auto text = [](const QList<double>& values, int decimals) {
            return describe(spreadOf(values), decimals).toLocal8Bit();
        };
        std::printf("\n%d titles; goals, median (min-max) of %d runs:\n", catalogue.titles,
                    catalogue.runs);
        std::printf("  relaunch: exec to first pixels  %s ms   goal < %.0f ms  (%s)\n",
                    text(relaunchMs, 0).constData(), kRelaunchGoalMs,
                    goal(spreadOf(relaunchMs).median, kRelaunchGoalMs).constData());
        std::printf("    minimal Qt window (floor)     %s ms   relaunch / floor %sx\n",
                    text(floorMs, 0).constData(), text(overFloor, 2).constData());
        std::printf("    the app's first-frame line    %s ms\n", text(frameLineMs, 0).constData());
        std::printf("    catalogue loaded (3 holders)  %s ms\n", text(loadedMs, 0).constData());
        std::printf("  longest UI stall until loaded   %s ms   goal < %.0f ms  (%s)\n",
                    text(stallMs, 1).constData(), kStallGoalMs,
                    goal(spreadOf(stallMs).median, kStallGoalMs).constData());
        std::printf("    of it busy (UI thread's CPU)  %s ms\n", text(busyMs, 1).constData());
        std::printf("  resident after the sync         %s MB   goal < %.0f MB  (%s)\n",
                    text(steadyMb, 0).constData(), kSteadyGoalMb,
                    goal(spreadOf(steadyMb).median, kSteadyGoalMb).constData());
        std::printf("  peak resident (VmHWM)           %s MB   goal < %.0f MB  (%s)\n",
                    text(peakMb, 0).constData(), kPeakGoalMb,
                    goal(spreadOf(peakMb).median, kPeakGoalMb).constData());
        std::printf("  first launch: exec to synced    %s ms\n", text(syncMs, 0).constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "relaunch_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
