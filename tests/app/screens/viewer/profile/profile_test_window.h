#pragma once

// A shown window for the profile page's offscreen tests: a scope over boxes and preferences
// in a temporary folder, a navigator whose table holds the profile route, and a messenger
// whose snack bars are recorded.

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "tests/app/support/screen_scope.h"
#include "tests/app/support/test_window.h"

class ProfileScreen;

namespace kv::test {

class ProfileWindow : public TestWindow {
public:
    ProfileWindow();
    ~ProfileWindow();

    // Opens the page alone on the navigator, in a window of `size`.
    void open(QSize size = QSize(420, 900));

    [[nodiscard]] ProfileScreen* screen() const;
    [[nodiscard]] int routeCount() const { return navigator ? int(navigator->routes().size()) : 0; }
    // Writes the window to <snapshots>/<name>.png.
    bool snapshot(const QString& name) const;

    ScreenScope scope;
    // Shows every queued snack bar in turn (each is recorded as it shows) and removes it.
    void flushBars();

    QStringList bars;  // every snack bar's message, in order of showing
    QList<QColor> barColors;
};

}  // namespace kv::test
