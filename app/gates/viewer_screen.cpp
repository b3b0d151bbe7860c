/*
 * Fills a TabShell with four tabs built through the route table, and lets the layout follow the
 * device and the window's width.
 */
#include "app/gates/viewer_screen.h"

#include "app/gates/shell_tabs.h"

ViewerScreen::ViewerScreen(QWidget* parent)
    : TabShell(
          {routeTab("home", "Home", "/home-screen"), routeTab("movie", "Movies", "/movies-screen"),
           routeTab("tv", "Series", "/series-screen"),
           routeTab("library_music", "Collections", "/collections-screen")},
          {.hasTVLayout = true, .followsWidth = true}, parent) {
    setObjectName(QStringLiteral("ViewerScreen"));
}
