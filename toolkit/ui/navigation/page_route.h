#pragma once

#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/navigation/route_table.h"

namespace kv {

// A full-size page: fills the navigator, covers the routes below it and keeps its state
// while covered. Paints the theme's background behind its screen, over all of its rect, so
// that nothing beneath it is painted (unless a graphics effect, such as a fade, makes it
// see-through, or the background colour is not opaque).
class PageRoute : public Route {
    Q_OBJECT
public:
    explicit PageRoute(ScreenBuilder builder, RouteSettings settings = {});

    [[nodiscard]] bool opaque() const override { return true; }

protected:
    void install(Navigator& navigator) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followBackground();

    ScreenBuilder builder_;
};

}  // namespace kv
