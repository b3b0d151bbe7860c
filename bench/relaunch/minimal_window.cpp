// The floor of the relaunch benchmark: the least a Qt Widgets program does to show a
// window of the app's size at the app's place. It writes "first frame" to stderr after its
// first paint and stays until it is ended, so that its pixels can be seen.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::white);
        if (painted_) return;
        painted_ = true;
        // After the paint has reached the screen: the next turn of the event loop.
        QTimer::singleShot(0, this, [] {
            std::fprintf(stderr, "first frame\n");
            std::fflush(stderr);
        });
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.setWindowTitle(QStringLiteral("Korvane"));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return app.exec();
}
