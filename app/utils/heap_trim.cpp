#include "app/utils/heap_trim.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

// Under the address sanitizer the heap is the sanitizer's own: glibc's arenas hold nothing
// to give back, and walking them from pool threads before they were ever set up crashes.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define KV_TRIM_GLIBC_HEAP 1
#include <malloc.h>
#endif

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
