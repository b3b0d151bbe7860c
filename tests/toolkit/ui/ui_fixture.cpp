/*
 * Supplies the UI tests with screens, a window holding a navigator, and synthetic mouse and wheel
 * input. NavigatorWindow fills its route table with TestScreen builders, shows itself and spins
 * briefly so that pending events run before a test goes on. The mouse helpers all end in
 * sendMouseAt, which works in screen coordinates and maps them to the target for each event.
 */
#include "tests/toolkit/ui/ui_fixture.h"

#include <QtTest/qtestspontaneevent.h>

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "tests/support/run_task.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace kv::test {

TestScreen::TestScreen(const QString& screenName, const QVariant& args)
    : name(screenName), arguments(args) {
    setObjectName(screenName);
    auto* layout = new QVBoxLayout(this);
    input = new QLineEdit(this);
    layout->addWidget(input);
    layout->addStretch(1);
}

ScreenBuilder testScreen(const QString& name) {
    // The name is captured by value, since the table keeps the builder after this call has
    // returned.
    return [name](const RouteSettings& settings) {
        return std::make_unique<TestScreen>(name, settings.arguments);
    };
}

RouteTable testRoutes(const QStringList& names) {
    RouteTable table;
    for (const QString& name : names) table.add(name, testScreen(name));
    return table;
}

NavigatorWindow::NavigatorWindow(const QStringList& routeNames, const QString& initial)
    : window(std::make_unique<QWidget>()) {
    auto* layout = new QVBoxLayout(window.get());
    // Without margins the navigator fills the whole window, so sizes in tests can be worked out
    // from 800x600.
    layout->setContentsMargins(0, 0, 0, 0);
    navigator = new Navigator(window.get());
    layout->addWidget(navigator);
    navigator->setRouteTable(testRoutes(routeNames));
    // An empty name sets no initial route.
    if (!initial.isEmpty()) navigator->setInitialRoute(initial);
    window->resize(800, 600);
    window->show();
    window->activateWindow();
    spin(std::chrono::milliseconds(1));
}

NavigatorWindow::~NavigatorWindow() {
    // The navigator is a child of the window and goes with it, so its pointer must not be used
    // from here on.
    window.reset();
    // Let the removed routes' deferred deletions and results run before the next test.
    spin(std::chrono::milliseconds(1));
}

QStringList NavigatorWindow::names() const {
    QStringList list;
    for (Route* route : navigator->routes()) list.append(route->settings().name);
    return list;
}

// Null when there is no route or when its content is not a TestScreen, as with a dialog on top.
TestScreen* NavigatorWindow::top() const {
    Route* route = navigator->currentRoute();
    return route ? qobject_cast<TestScreen*>(route->content()) : nullptr;
}

namespace {

void sendMouseAt(QWidget* target, QEvent::Type type, QPointF global, Qt::MouseButton button,
                 Qt::MouseButtons buttons) {
    // Mapped anew for each event, because an earlier one may have moved the target.
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    // Delivered as QTest delivers input (notify, not sendEvent), so that deleteLater() from
    // a handler behaves as it does for input that comes from the event loop.
    QApplication::instance()->notify(target, &event);
}

}  // namespace

void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    sendMouseAt(target, type, target->mapToGlobal(QPointF(local)), button, buttons);
}

void dragWith(QWidget* target, QPoint from, QPoint to, int steps,
              std::chrono::milliseconds stepDelay) {
    // In screen coordinates: the target may move under the pointer while dragged.
    const QPointF start = target->mapToGlobal(QPointF(from));
    const QPointF delta = QPointF(to - from);
    sendMouseAt(target, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        if (stepDelay.count() > 0) spin(stepDelay);
        // Each point is computed from the start, so no error adds up and the last move lands on
        // the end: 240 pixels in 8 steps go 30, 60 and so on to 240. A move has no button of its
        // own but reports the left one as held.
        sendMouseAt(target, QEvent::MouseMove, start + delta * i / steps, Qt::NoButton,
                    Qt::LeftButton);
    }
    sendMouseAt(target, QEvent::MouseButtonRelease, start + delta, Qt::LeftButton, Qt::NoButton);
}

void clickAt(QWidget* target, QPoint local) {
    sendMouse(target, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
}

bool turnWheel(QWidget* target, QPoint local, QPoint angle, Qt::KeyboardModifiers modifiers) {
    // The pixel delta is left empty, so a receiver has only the angle to go by.
    QWheelEvent event(QPointF(local), target->mapToGlobal(QPointF(local)), QPoint(), angle,
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    // A sent wheel event is not spontaneous, and Qt passes only spontaneous ones up.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
    return event.isAccepted();
}

void useTheme(bool dark) {
    auto& themes = ThemeManager::instance();
    // Set before the mode, or the switch could start a cross-fade.
    themes.setTransitionDuration(std::chrono::milliseconds(0));
    themes.setMode(dark ? ThemeMode::dark : ThemeMode::light);
    themes.applyNow();
}

}  // namespace kv::test
