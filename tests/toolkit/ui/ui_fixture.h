#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <chrono>
#include <memory>

#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route_table.h"

namespace kv::test {

// A screen for route tables: remembers its route name and arguments and holds an input whose
// text shows whether its state survived.
class TestScreen : public QWidget {
    Q_OBJECT
public:
    TestScreen(const QString& name, const QVariant& arguments);
    QString name;
    QVariant arguments;
    QLineEdit* input;
};

[[nodiscard]] ScreenBuilder testScreen(const QString& name);
[[nodiscard]] RouteTable testRoutes(const QStringList& names);

// A shown 800x600 window whose only child is a navigator.
class NavigatorWindow {
public:
    explicit NavigatorWindow(const QStringList& routeNames = {"/home", "/a", "/b", "/c"},
                             const QString& initial = QStringLiteral("/home"));
    ~NavigatorWindow();

    std::unique_ptr<QWidget> window;
    Navigator* navigator;

    [[nodiscard]] QStringList names() const;
    [[nodiscard]] TestScreen* top() const;
};

// Synthesises mouse input in `target`'s coordinates (offscreen, no real pointer).
void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons);
// A drag in `steps` moves; a delay between them makes it slow (no fling).
void dragWith(QWidget* target, QPoint from, QPoint to, int steps = 8,
              std::chrono::milliseconds stepDelay = std::chrono::milliseconds(0));
void clickAt(QWidget* target, QPoint local);
// A wheel turn at `local` in `target` delivered as the window delivers one: spontaneous, so
// that it passes up from `target` until a widget takes it. True when one did.
bool turnWheel(QWidget* target, QPoint local, QPoint angle,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Switches the theme at once (no cross-fade) to `dark` or light.
void useTheme(bool dark);

}  // namespace kv::test
