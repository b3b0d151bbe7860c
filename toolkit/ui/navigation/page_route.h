#pragma once

#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/navigation/route_table.h"

namespace kv {

// A full-size page: fills the navigator, covers the routes below it and keeps its state
// while covered. Paints the theme's background behind its screen.
class PageRoute : public Route {
    Q_OBJECT
public:
    explicit PageRoute(ScreenBuilder builder, RouteSettings settings = {});

    [[nodiscard]] bool opaque() const override { return true; }

protected:
    void install(Navigator& navigator) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ScreenBuilder builder_;
};

}  // namespace kv
