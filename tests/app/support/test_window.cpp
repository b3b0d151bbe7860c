/*
 * Builds a top-level widget carrying a navigator and a messenger, shows it, then sets the initial
 * route and spins the event loop until some route is current.
 */
#include "tests/app/support/test_window.h"

#include <gtest/gtest.h>

#include "tests/support/run_task.h"
#include "toolkit/ui/messenger/snack_bar.h"

namespace kv::test {

void TestWindow::openWindow(QSize size, RouteTable table, const QString& initialRoute,
                            std::function<void(const SnackBar&)> onBar, RouteGenerator generator) {
    // Destroys the earlier window before the next is built, so the two don't exist together.
    window.reset();
    window = std::make_unique<QWidget>();
    window->resize(size);
    navigator = new Navigator(window.get());
    navigator->setGeometry(QRect(QPoint(), size));
    navigator->setRouteTable(std::move(table));
    if (generator) navigator->setRouteGenerator(std::move(generator));
    messenger = new Messenger(window.get());
    messenger->setAnimationDuration(std::chrono::milliseconds(0));
    if (onBar) {
        Messenger* shown = messenger;
        // With the messenger as context too, the handler can't outlive the pointer it captures.
        QObject::connect(shown, &Messenger::snackBarShown, shown, [shown, onBar](int) {
            if (shown->currentSnackBar()) onBar(shown->currentSnackBar()->bar());
        });
    }
    window->show();
    navigator->setInitialRoute(initialRoute);
    EXPECT_TRUE(spinUntil([&] { return navigator->currentRoute() != nullptr; }));
}

}  // namespace kv::test
