#include "app/screens/viewer/video_player/system_ui.h"

#include <QWidget>

namespace SystemUi {

void enterImmersive(QWidget* from) {
    QWidget* window = from ? from->window() : nullptr;
    if (window && window != from && !window->isFullScreen()) window->showFullScreen();
}

void enterEdgeToEdge(QWidget* from) {
    QWidget* window = from ? from->window() : nullptr;
    if (window && window != from && window->isFullScreen()) window->showNormal();
}

}  // namespace SystemUi
