// The resident memory of a signed-in session over a catalogue of 50,000 titles: the app as
// the korvane program builds it, in a real window on the X display, against the local cloud
// serving a generated catalogue with its posters (no videos). Each run, a process of its own,
// signs a new viewer in on a fresh home (the library sync of every title included), shows
// the home page and the four tabs, scrolls the movies grid through screens of posters,
// searches it, then idles for 30 s. It prints the resident size after each step, where the
// steady memory is, the steady figure (VmRSS after the idle) and the peak (VmHWM), each
// beside its goal.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/session_memory_bench [--runs N]
//       [--titles N]

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench/support/bench_support.h"
#include "platform/log/log.h"
#include "tests/journeys/support/journey.h"

namespace {

using namespace std::chrono_literals;

constexpr double kSteadyGoalMb = 150.0;
constexpr double kPeakGoalMb = 200.0;
constexpr const char* kRunVariable = "KORVANE_SESSION_BENCH_RUN";
constexpr const char* kTitlesVariable = "KORVANE_SESSION_BENCH_TITLES";
constexpr const char* kFiguresLine = "figures:";

double residentMb(const char* field) {
    return double(kv::bench::statusKb(QStringLiteral("self"), field)) / 1024.0;
}

int titles() {
    return qEnvironmentVariableIntValue(kTitlesVariable);
}

}  // namespace

namespace kv::journey {

class SessionMemory : public Journey {
protected:
    QJsonObject catalogue() const override {
        return QJsonObject{{"titles", titles()},
                           {"seed", 8},
                           {"media", true},
                           {"videos", false},
                           {"posterLimit", 400}};
    }

    // Where the resident memory is: the heap (what it holds live, and of that the blocks it
    // mapped on their own, mostly images), the mapped files (code, fonts) and what is shared
    // with the X server.
    static void reportBreakdown() {
        std::printf("  anonymous %.1f MB", residentMb("RssAnon:"));
#if defined(__GLIBC__)
        const struct mallinfo2 heap = mallinfo2();
        std::printf(" (heap in use %.1f MB, %.1f MB of it in blocks of their own)",
                    double(heap.uordblks + heap.hblkhd) / 1048576.0,
                    double(heap.hblkhd) / 1048576.0);
#endif
        std::printf(", files %.1f MB, shared %.1f MB\n", residentMb("RssFile:"),
                    residentMb("RssShmem:"));
        std::fflush(stdout);
    }

    void report(const char* step) {
        std::printf("  %-34s resident %6.1f MB   peak %6.1f MB\n", step, residentMb("VmRSS:"),
                    residentMb("VmHWM:"));
        std::fflush(stdout);
    }

    // The grid of the tab shown, once its holder has listed `count` titles.
    QAbstractItemView* gridListing(qsizetype count) {
        QAbstractItemView* grid = nullptr;
        const bool listed = waitUntil(
            [&] {
                grid = nullptr;
                for (auto* each :
                     window()->findChildren<QAbstractItemView*>(QStringLiteral("posterGrid"))) {
                    if (each->isVisible()) grid = each;
                }
                auto* model = grid ? dynamic_cast<PosterGridModelBase*>(grid->model()) : nullptr;
                return model && model->itemCount() == count;
            },
            300s);
        EXPECT_TRUE(listed) << "no grid of " << count << " titles";
        return listed ? grid : nullptr;
    }
};

TEST_F(SessionMemory, SignedInBrowsing) {
    // The generator's split of a titles count: 60 % movies, 25 % series, 15 % collections.
    const qsizetype movies = qsizetype(titles()) * 60 / 100;
    const qsizetype series = qsizetype(titles()) * 25 / 100;
    const qsizetype collections = titles() - movies - series;
    report("before the window");
    launch();
    reachLogin();
    signIn(viewer);
    report("signed in");
    ASSERT_TRUE(waitFor(QStringLiteral("trendingRow"), 300s));
    settle(3s);
    report("home, posters shown");

    openTab(QStringLiteral("Series"));
    ASSERT_TRUE(gridListing(series));
    settle(2s);
    report("series tab");
    openTab(QStringLiteral("Collections"));
    ASSERT_TRUE(gridListing(collections));
    settle(2s);
    report("collections tab");
    openTab(QStringLiteral("Movies"));
    QAbstractItemView* grid = gridListing(movies);
    ASSERT_TRUE(grid);
    settle(2s);
    report("movies tab");

    // Screens of posters: the wheel a notch at a time, each step's posters given time to come.
    for (int i = 0; i < 120; ++i) {
        wheel(grid->viewport(), -1);
        settle(60ms);
    }
    settle(2s);
    report("movies grid scrolled");

    // The movies grid's search field: the one text field the tab shows.
    QLineEdit* field = nullptr;
    for (auto* each : window()->findChildren<QLineEdit*>()) {
        if (each->isVisible()) field = each;
    }
    ASSERT_TRUE(field);
    typeInto(field, QStringLiteral("night"));
    auto* model = dynamic_cast<PosterGridModelBase*>(grid->model());
    ASSERT_TRUE(waitUntil([&] { return model->itemCount() < movies; }, 60s));
    settle(2s);
    report("movies searched");

    const double peak = residentMb("VmHWM:");
    settle(30s);
    const double steady = residentMb("VmRSS:");
    report("after 30 s idle");
    reportBreakdown();
    std::printf("%s steady=%.1f peak=%.1f\n", kFiguresLine, steady, peak);
    std::fflush(stdout);
    closeWindow();
}

}  // namespace kv::journey

namespace {

// One session in a process of its own (a peak is a process's); the figures it prints.
std::pair<double, double> runSession(const QString& cloudEnv, int titles) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRunVariable), QStringLiteral("1"));
    env.insert(QString::fromLatin1(kTitlesVariable), QString::number(titles));
    env.insert(QStringLiteral("KORVANE_CLOUD_ENV"), cloudEnv);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_brief=1")});
    QByteArray out;
    while (child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(1000);
        const QByteArray more = child.readAllStandardOutput();
        std::fwrite(more.constData(), 1, size_t(more.size()), stdout);
        std::fflush(stdout);
        out += more;
    }
    out += child.readAllStandardOutput();
    const QRegularExpression figures(QStringLiteral("figures: steady=([0-9.]+) peak=([0-9.]+)"));
    const QRegularExpressionMatch match = figures.match(QString::fromUtf8(out));
    if (child.exitCode() != 0 || !match.hasMatch())
        kv::bench::fail(QStringLiteral("the session did not finish"));
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kRunVariable)) {
        // The app's log on stderr with KORVANE_TEST_LOG set, as in the tests.
        kv::setLogEcho(qEnvironmentVariableIsSet("KORVANE_TEST_LOG"));
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    kv::bench::addCatalogueOptions(parser);
    parser.process(app);
    const kv::bench::CatalogueOptions options = kv::bench::catalogueOptions(parser);
    try {
        kv::bench::Cloud cloud;
        QList<double> steady, peak;
        for (int run = 1; run <= options.runs; ++run) {
            std::printf("run %d of %d (%d titles)\n", run, options.runs, options.titles);
            const auto [s, p] = runSession(cloud.envPath(), options.titles);
            steady.append(s);
            peak.append(p);
        }
        std::printf(
            "\nsigned-in session, %d titles, median (min-max) of %d runs\n"
            "  steady resident (after 30 s idle)  %s MB   goal <= %.0f MB (%.2fx)\n"
            "  peak resident (VmHWM)             %s MB   goal <= %.0f MB (%.2fx)\n",
            options.titles, options.runs,
            qPrintable(kv::bench::describe(kv::bench::spreadOf(steady))), kSteadyGoalMb,
            kv::bench::spreadOf(steady).median / kSteadyGoalMb,
            qPrintable(kv::bench::describe(kv::bench::spreadOf(peak))), kPeakGoalMb,
            kv::bench::spreadOf(peak).median / kPeakGoalMb);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "session_memory_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
