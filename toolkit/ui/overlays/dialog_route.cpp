/*
 * Shows a centred modal dialog as a route on the root navigator. showDialog wraps the builder and
 * options in a DialogRoute and pushes it; the base route then has buildSurface put the content on
 * a card and layoutSurface size and centre that card, again on each resize. The route paints the
 * barrier and the card's shadow, the card its own fill.
 */
#include "toolkit/ui/overlays/dialog_route.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/log/log.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/surface.h"

namespace kv {

DialogRoute::DialogRoute(ScreenBuilder builder, DialogOptions options, RouteSettings settings)
    : OverlayRoute(std::move(builder), std::move(settings)), options_(std::move(options)) {
    setBarrierDismissible(options_.barrierDismissible);
    if (options_.barrierColor) setBarrierColor(*options_.barrierColor);
}

QWidget* DialogRoute::buildSurface(std::unique_ptr<QWidget> content) {
    return new OverlaySurface(std::move(content), options_.style.background, options_.style.radius,
                              false, !options_.paintSurface, this);
}

void DialogRoute::layoutSurface() {
    QWidget* s = surface();
    const QRect available = rect().marginsRemoved(options_.style.inset);
    const int maxWidth = std::max(0, std::min(options_.style.maxWidth, available.width()));
    // minWidth is capped first because std::clamp needs low <= high. With the default style in a
    // 300 wide route, 220 is available, so both bounds become 220 and the dialog goes below its
    // 280.
    const int width =
        std::clamp(s->sizeHint().width(), std::min(options_.style.minWidth, maxWidth), maxWidth);
    int height = s->hasHeightForWidth() ? s->heightForWidth(width) : s->sizeHint().height();
    height = std::clamp(height, 0, std::max(0, available.height()));
    // QRect::center() of an even span falls just before the middle, hence the + 1: for 100 pixels
    // from 0 it is 49, and a 50 wide card starts at 49 - 25 + 1 = 25.
    s->setGeometry(QRect(available.center().x() - width / 2 + 1,
                         available.center().y() - height / 2 + 1, width, height));
}

void DialogRoute::paintEvent(QPaintEvent* event) {
    OverlayRoute::paintEvent(event);
    if (!options_.paintSurface) return;
    // The cast relies on buildSurface making an OverlaySurface.
    auto* s = static_cast<OverlaySurface*>(surface());
    QPainter painter(this);
    paintSoftShadow(painter, s->shape().translated(s->pos()), options_.style.shadow.resolve(), 8);
}

QCoro::Task<QVariant> showDialog(QWidget* context, ScreenBuilder builder, DialogOptions options) {
    Navigator* navigator = Navigator::rootOf(context);
    if (!navigator) {
        log(QStringLiteral("showDialog: no navigator above the calling widget"));
        return detail::completedRouteResult();
    }
    return navigator->push(std::make_unique<DialogRoute>(std::move(builder), std::move(options)));
}

}  // namespace kv
