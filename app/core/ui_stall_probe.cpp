#include "app/core/ui_stall_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "platform/log/log.h"

#ifdef Q_OS_UNIX
#include <time.h>
#endif

namespace UiStallProbe {
namespace {

// The calling thread's CPU time in ns; 0 where the platform does not say.
qint64 threadCpuNs() {
#ifdef Q_OS_UNIX
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#else
    return 0;
#endif
}

constexpr double kFrameMs = 16.0;

struct Probe {
    QTimer* ticker = nullptr;  // owned by the application object
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 lastTickCpu = 0;
    double longestMs = 0;
    double longestBusyMs = 0;  // of the longest stall

    void tick() {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        const double gapMs = double(now - lastTick) / 1e6;
        const double busyMs = double(cpu - lastTickCpu) / 1e6;
        if (gapMs > longestMs) {
            longestMs = gapMs;
            longestBusyMs = busyMs;
        }
        // Where it lies among the other lines of the log tells what held the thread.
        if (gapMs > kFrameMs) {
            kv::log(QStringLiteral("⏱️ UI stall probe: a stall of %1 ms (%2 ms busy)")
                        .arg(gapMs, 0, 'f', 1)
                        .arg(busyMs, 0, 'f', 1));
        }
        lastTick = now;
        lastTickCpu = cpu;
    }
};

Probe& probe() {
    static Probe instance;
    return instance;
}

}  // namespace

void start() {
    Probe& p = probe();
    if (p.ticker || qEnvironmentVariableIsEmpty("KORVANE_UI_STALL_PROBE")) return;
    // A zero-delay timer would spin the thread; a precise 1 ms one sleeps between ticks and
    // still resolves stalls far below a frame.
    p.ticker = new QTimer(QCoreApplication::instance());
    p.ticker->setTimerType(Qt::PreciseTimer);
    p.ticker->setInterval(1);
    QObject::connect(p.ticker, &QTimer::timeout, [] { probe().tick(); });
    p.clock.start();
    p.lastTickCpu = threadCpuNs();
    p.ticker->start();
}

void report(const QString& span) {
    Probe& p = probe();
    if (!p.ticker) return;
    p.tick();  // a stall that ends with this call counts too
    kv::log(QStringLiteral("⏱️ UI stall probe: longest stall %1 ms (%2 ms busy) %3")
                .arg(p.longestMs, 0, 'f', 1)
                .arg(p.longestBusyMs, 0, 'f', 1)
                .arg(span));
    p.longestMs = 0;
    p.longestBusyMs = 0;
}

}  // namespace UiStallProbe
