/*
 * Builds the page's screen at push time, fits the page to the navigator and fills its rect with
 * the theme background, over which the screen's widgets then paint. The opaque-paint attribute
 * depends on the theme colour, so it is worked out at construction and again on each theme change.
 */
#include "toolkit/ui/navigation/page_route.h"

#include <QPainter>
#include <QVBoxLayout>

#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

PageRoute::PageRoute(ScreenBuilder builder, RouteSettings settings)
    : Route(std::move(settings)), builder_(std::move(builder)) {
    followBackground();
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this,
            &PageRoute::followBackground);
}

void PageRoute::followBackground() {
    // Every repaint inside the page would otherwise paint the window and the navigator
    // beneath it first, only to cover them.
    setAttribute(Qt::WA_OpaquePaintEvent,
                 currentTheme().color(ColorRole::background).alpha() == 255);
}

void PageRoute::install(Navigator& navigator) {
    setParent(&navigator);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    std::unique_ptr<QWidget> screen = builder_ ? builder_(settings()) : nullptr;
    // A missing builder, or one that returns null, still gives an empty widget, so content() is
    // set after install.
    if (!screen) screen = std::make_unique<QWidget>();
    setContent(screen.get());
    layout->addWidget(screen.release());
    setGeometry(navigator.rect());
}

void PageRoute::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), currentTheme().color(ColorRole::background));
}

}  // namespace kv
