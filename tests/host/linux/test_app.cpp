// A stand-in app library: prints what the host handed it, one line per fact, and
// closes its window soon after it was shown.
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "toolkit/engine/plugin_registry.h"
#include "toolkit/engine/run_app.h"

namespace {

// Prints the arguments and the registered plugins, then hands a Root widget to the toolkit, whose
// first paint and first visible show print one line each. Output goes through `say`, which flushes
// every line so that a reader on a pipe gets it before the exit.
void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class Root : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (!painted_) {
            painted_ = true;
            say(QStringLiteral("frame visible=%1").arg(window()->isVisible() ? 1 : 0));
        }
        QPainter(this).fillRect(rect(), Qt::darkCyan);
    }

    void showEvent(QShowEvent*) override {
        if (window()->isVisible() && !shown_) {
            shown_ = true;
            QWidget* top = window();
            say(QStringLiteral("shown title=%1 size=%2x%3 root=%4x%5 ratio=%6 client=%7,%8")
                    .arg(top->windowTitle())
                    .arg(top->width())
                    .arg(top->height())
                    .arg(width())
                    .arg(height())
                    .arg(top->devicePixelRatioF())
                    .arg(top->geometry().x())
                    .arg(top->geometry().y()));
            // Closing is left to the event loop, outside the show event. With `top` as its
            // context, the timer is dropped if the window is destroyed first.
            QTimer::singleShot(50, top, [top] { top->close(); });
        }
    }

private:
    bool painted_ = false;
    bool shown_ = false;
};

}  // namespace

extern "C" void korvane_main(int argc, const char* const* argv) {
    QStringList hex;
    // Hex shows the exact bytes and keeps a space inside an argument apart from the separator: "a
    // b" prints as 612062.
    for (int i = 0; i < argc; ++i) hex << QString::fromLatin1(QByteArray(argv[i]).toHex());
    say(QStringLiteral("args=%1 [%2]").arg(argc).arg(hex.join(' ')));
    say(QStringLiteral("plugins=%1").arg(kv::PluginRegistry::instance().registrations().join(',')));
    kv::runApp(std::make_unique<Root>());
}
