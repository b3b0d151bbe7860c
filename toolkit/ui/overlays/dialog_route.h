#pragma once

#include <QCoroTask>
#include <QMargins>
#include <optional>

#include "toolkit/ui/overlays/overlay_route.h"

namespace kv {

struct DialogStyle {
    ColorRef background{ColorRole::surface};
    ColorRef shadow = ColorRef::fixed(QColor(0, 0, 0, 60), QColor(0, 0, 0, 140));
    qreal radius = 12;
    int minWidth = 280;
    int maxWidth = 560;
    // Space kept between the dialog and the window's edges.
    QMargins inset{40, 24, 40, 24};
};

struct DialogOptions {
    bool barrierDismissible = true;
    std::optional<ColorRef> barrierColor;
    // Off: the content paints its own background (and corners).
    bool paintSurface = true;
    DialogStyle style;
};

// A centred dialog as a route; its content closes it with Navigator::of(this)->pop(value).
class DialogRoute : public OverlayRoute {
    Q_OBJECT
public:
    DialogRoute(ScreenBuilder builder, DialogOptions options = {}, RouteSettings settings = {});

protected:
    QWidget* buildSurface(std::unique_ptr<QWidget> content) override;
    void layoutSurface() override;
    void paintEvent(QPaintEvent* event) override;

private:
    DialogOptions options_;
};

// Pushes a dialog on the root navigator of `context`; the task gives the value the dialog was
// popped with, or an empty QVariant when it was dismissed or removed. Without a navigator it
// logs and completes empty.
QCoro::Task<QVariant> showDialog(QWidget* context, ScreenBuilder builder,
                                 DialogOptions options = {});

}  // namespace kv
