#pragma once

// A shown window for the profile page's offscreen tests: a scope over boxes and preferences
// in a temporary folder, a navigator whose table holds the profile route, and a messenger
// whose snack bars are recorded.

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "tests/app/support/screen_scope.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"

class ProfileScreen;

namespace kv::test {

class ProfileWindow {
public:
    ProfileWindow();
    ~ProfileWindow();

    // Opens the page alone on the navigator, in a window of `size`.
    void open(QSize size = QSize(420, 900));

    [[nodiscard]] ProfileScreen* screen() const;
    // The content of the top route (a dialog or a sheet once one is open) as T, or null.
    template <typename T>
    [[nodiscard]] T* top() const {
        Route* route = navigator ? navigator->currentRoute() : nullptr;
        return route ? qobject_cast<T*>(route->content()) : nullptr;
    }
    [[nodiscard]] int routeCount() const { return navigator ? int(navigator->routes().size()) : 0; }
    // Writes the window to <snapshots>/<name>.png.
    bool snapshot(const QString& name) const;

    ScreenScope scope;
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    QPointer<Messenger> messenger;
    // Shows every queued snack bar in turn (each is recorded as it shows) and removes it.
    void flushBars();

    QStringList bars;  // every snack bar's message, in order of showing
    QList<QColor> barColors;
};

}  // namespace kv::test
