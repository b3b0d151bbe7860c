#include <QApplication>
#include <QFontDatabase>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>

#include "host/linux/command_line.h"
#include "host/linux/host_window.h"
#include "platform/process/termination_signals.h"

namespace {

// QApplication aborts without a display; say what to do instead.
bool hasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Before QApplication takes out the options it knows.
    std::vector<QByteArray> arguments = kv::host::argumentsUtf8(argc, argv);
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "korvane: no display. Run it under a virtual one (xvfb-run -a %s) or "
                     "without a window (QT_QPA_PLATFORM=offscreen).\n",
                     argv[0]);
        return 1;
    }
    QApplication app(argc, argv);
    kv::process::quitOnTerminationSignals();
    // The package version the app reports (the splash shows it, the update check compares it).
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    kv::host::HostWindow window(QStringLiteral("data"), std::move(arguments));
    if (!window.create(QStringLiteral("Korvane"), QPoint(10, 10), QSize(1280, 720))) return 1;
    // The font database is filled from fontconfig's configuration and caches at its first
    // use, which is the first frame's text; a worker fills it while the app starts and builds
    // its first screen (not sooner: it would slow the loading of the app library down). The
    // database guards itself: a reader that comes early waits for it.
    QThreadPool::globalInstance()->start([] { (void)QFontDatabase::families(); });
    app.exec();
    return 0;
}
