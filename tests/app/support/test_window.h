#pragma once

// A shown window for a screen's offscreen tests: a navigator that fills it, over a route table
// of the test's choice, and a messenger whose snack bars come and go without animation.

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"

namespace kv::test {

class TestWindow {
public:
    // Replaces any earlier window by a shown one of `size` whose navigator starts at
    // `initialRoute` of `table` (a name the table does not hold goes to `generator`). Each snack
    // bar is handed to `onBar` as it shows. Waits until the first route stands.
    void openWindow(QSize size, RouteTable table, const QString& initialRoute,
                    std::function<void(const SnackBar&)> onBar = {}, RouteGenerator generator = {});

    // The top route's content (a screen, or a dialog or sheet over it) as T, or null.
    template <typename T>
    [[nodiscard]] T* top() const {
        Route* route = navigator ? navigator->currentRoute() : nullptr;
        return route ? qobject_cast<T*>(route->content()) : nullptr;
    }

    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    // Owned by the window.
    QPointer<Messenger> messenger;
};

}  // namespace kv::test
