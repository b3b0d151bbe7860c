#pragma once

#include <optional>

#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/navigation/route_table.h"
#include "toolkit/ui/theme/color_role.h"

namespace kv {

// A modal route drawn over the window: a dimming barrier over everything and a surface that
// holds the content. Escape and a click on the barrier dismiss it (with an empty result)
// when it is dismissible, through Navigator::maybePop, so a will-pop hook can refuse.
class OverlayRoute : public Route {
    Q_OBJECT
public:
    OverlayRoute(ScreenBuilder builder, RouteSettings settings);

    [[nodiscard]] bool opaque() const override { return false; }

    [[nodiscard]] bool barrierDismissible() const { return dismissible_; }
    void setBarrierDismissible(bool dismissible) { dismissible_ = dismissible; }
    void setBarrierColor(const ColorRef& color) { barrierColor_ = color; }

    // The widget that holds the content; clicks outside it are barrier clicks.
    [[nodiscard]] QWidget* surface() const { return surface_; }

    // Gives the focus to the first focusable widget of the content, or to the route.
    void focusInside();

    // Dismisses as the barrier and Escape do: refused when not dismissible.
    void dismiss();
    // Closes with an empty result through maybePop, dismissible or not (a drag down).
    void requestClose();

protected:
    void install(Navigator& navigator) override;
    void setShown(bool shown) override;
    void focusContent() override { focusInside(); }

    // Makes the surface around `content` (a child of this route).
    virtual QWidget* buildSurface(std::unique_ptr<QWidget> content) = 0;
    // Places the surface in the route's rect.
    virtual void layoutSurface() = 0;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    ScreenBuilder builder_;
    QWidget* surface_ = nullptr;
    bool dismissible_ = true;
    bool pressedOnBarrier_ = false;
    ColorRef barrierColor_{ColorRole::scrim};
};

}  // namespace kv
