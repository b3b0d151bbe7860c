#include "app/utils/heap_trim.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void trimFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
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
