#include "app/utils/heap_trim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

// Under the address sanitizer the heap is the sanitizer's own: glibc's arenas hold nothing
// to give back, and walking them from pool threads before they were ever set up crashes.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define KV_TRIM_GLIBC_HEAP 1
#include <malloc.h>
#endif

namespace {

using namespace std::chrono_literals;

// Longer than the paint pool keeps an idle thread, so that the threads of the last
// scroll have ended by the trim.
constexpr std::chrono::milliseconds kIdleBeforeTrim = 15s;

// Enough for the paint pool's helpers and the UI thread to find one free each while they
// paint a frame's cards: with four, the grid's frames after a jump took a fifth longer or more.
constexpr int kHeapArenas = 8;

class InputQuietWatch : public QObject {
public:
    InputQuietWatch(QObject* parent, std::chrono::milliseconds quiet, std::function<void()> work)
        : QObject(parent), quiet_(quiet), work_(std::move(work)) {
        timer_.setSingleShot(true);
        timer_.callOnTimeout(this, &InputQuietWatch::check);
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
                sinceInput_.start();
                // Started once per spell, not per event: check() waits out the rest.
                if (!timer_.isActive()) timer_.start(quiet_);
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void check() {
        const auto left = quiet_ - std::chrono::milliseconds(sinceInput_.elapsed());
        if (left > 0ms) {
            timer_.start(left);
            return;
        }
        work_();
    }

    std::chrono::milliseconds quiet_;
    std::function<void()> work_;
    QElapsedTimer sinceInput_;
    QTimer timer_;
};

}  // namespace

void trimFreedHeap() {
#if defined(KV_TRIM_GLIBC_HEAP)
    malloc_trim(0);
#endif
}

void returnLargeBlocksAtOnce() {
#if defined(KV_TRIM_GLIBC_HEAP)
    // Setting the bar also turns off its rise.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void keepFewHeapArenas() {
#if defined(KV_TRIM_GLIBC_HEAP)
    mallopt(M_ARENA_MAX, kHeapArenas);
#endif
}

void trimFreedHeapWhenIdle(std::function<void()> giveBack) {
    (void)callWhenInputQuiet(QCoreApplication::instance(), kIdleBeforeTrim,
                             [giveBack = std::move(giveBack)] {
                                 if (giveBack) giveBack();
                                 (void)QtConcurrent::run(&trimFreedHeap);
                             });
}

QObject* callWhenInputQuiet(QObject* parent, std::chrono::milliseconds quiet,
                            std::function<void()> work) {
    return new InputQuietWatch(parent, quiet, std::move(work));
}

void trimFreedHeapWhenQuiet() {
    static QPointer<QTimer> timer;
    if (!timer) {
        // Owned by the application, so it goes before the event loop does.
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, [] { (void)QtConcurrent::run(&trimFreedHeap); });
    }
    timer->start();
}
