#include "app/screens/viewer/video_player/system_ui.h"

#include <QVariant>
#include <QWidget>

namespace SystemUi {

namespace {

// The window's state before immersive, kept on the window: one player may leave it while
// another enters it.
constexpr char kStateBefore[] = "kvWindowStateBeforeImmersive";

QWidget* windowOf(QWidget* from) {
    QWidget* window = from ? from->window() : nullptr;
    return window && window != from ? window : nullptr;
}

}  // namespace

void enterImmersive(QWidget* from) {
    QWidget* window = windowOf(from);
    if (!window || window->isFullScreen()) return;
    window->setProperty(kStateBefore, int(window->windowState()));
    window->showFullScreen();
}

void enterEdgeToEdge(QWidget* from) {
    QWidget* window = windowOf(from);
    if (!window) return;
    const QVariant before = window->property(kStateBefore);
    window->setProperty(kStateBefore, QVariant());
    if (!window->isFullScreen()) return;
    const auto state = Qt::WindowStates::fromInt(before.toInt());
    if (state.testFlag(Qt::WindowMaximized))
        window->showMaximized();
    else
        window->showNormal();
}

}  // namespace SystemUi
