#pragma once

#include <QPointer>
#include <QWidget>

namespace kv {

class OverlayRoute;

// The one overlay stack of a window: a child of the window that covers it above the
// navigator and holds the overlay routes (top last). It exists while it holds a route, shows
// while one of them shows, keeps the focus inside the top shown route, and is deleted once
// its last route has gone.
class OverlayStack : public QWidget {
    Q_OBJECT
public:
    // The stack of `window` (a top-level widget), made when first needed.
    [[nodiscard]] static OverlayStack* forWindow(QWidget* window);
    [[nodiscard]] static OverlayStack* find(const QWidget* window);
    ~OverlayStack() override;

    void addRoute(OverlayRoute* route);
    // The routes changed shown state or went away.
    void refresh();
    [[nodiscard]] OverlayRoute* topShownRoute() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayStack(QWidget* window);
    void keepFocusInside(QWidget* now);

    QPointer<QWidget> window_;
    bool closing_ = false;
    // Application-wide: it must go before the routes (and a focused input in them) do.
    QMetaObject::Connection focusConnection_;
};

}  // namespace kv
