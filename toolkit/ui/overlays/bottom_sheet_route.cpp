/*
 * Shows a screen as a sheet along the bottom edge that the pointer can drag down. buildSurface()
 * wraps the content in a scroller, a handle holder and the surface as the options require, and
 * layoutSurface() computes the geometry, shifted by the current drag offset. The event filter on
 * the surface turns presses and moves into an offset and a velocity, from which endDrag() decides
 * between closing and returning to rest.
 */
#include "toolkit/ui/overlays/bottom_sheet_route.h"

#include <QLayoutItem>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/log/log.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/surface.h"

namespace kv {

namespace {

// The small grip shown above the content when asked for.
class DragHandle : public QWidget {
public:
    DragHandle(ColorRef color, QWidget* parent) : QWidget(parent), color_(color) {
        setFixedHeight(22);
        // Presses on the grip pass to the widgets beneath it, so they can reach the surface and
        // start a drag.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_.resolve());
        // Centred across the width: in a handle 640 wide the grip spans x 304 to 336, with 9
        // pixels free above and below its 4.
        painter.drawRoundedRect(QRectF(width() / 2.0 - 16, 9, 32, 4), 2, 2);
    }

private:
    ColorRef color_;
};

// A content-sized sheet's content: it asks for the content's own height, and when the sheet
// is capped below that, the content keeps its minimum height and scrolls instead of being
// squeezed. The surface (or the content itself) paints the sheet.
class SheetScroller : public QScrollArea {
public:
    explicit SheetScroller(std::unique_ptr<QWidget> content) {
        setObjectName(QStringLiteral("kvSheetScroller"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The focus goes to the content's own widgets, not to the scroller.
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        QWidget* inner = content.release();
        const bool fills = inner->autoFillBackground();
        setWidget(inner);
        inner->setAutoFillBackground(fills);  // setWidget turns it on
    }

    // QScrollArea bounds its hint to a few dozen lines; the sheet asks for what a layout
    // would give the content (its hint within its minimum and maximum sizes).
    [[nodiscard]] QSize sizeHint() const override { return QWidgetItem(widget()).sizeHint(); }
    // The content's dependence of height on width is passed on, so that wrapping text is measured
    // at the width it is asked about.
    [[nodiscard]] bool hasHeightForWidth() const override {
        return QWidgetItem(widget()).hasHeightForWidth();
    }
    [[nodiscard]] int heightForWidth(int width) const override {
        return QWidgetItem(widget()).heightForWidth(width);
    }
};

}  // namespace

BottomSheetRoute::BottomSheetRoute(ScreenBuilder builder, BottomSheetOptions options,
                                   RouteSettings settings)
    : OverlayRoute(std::move(builder), std::move(settings)), options_(std::move(options)) {
    setBarrierDismissible(options_.isDismissible);
    if (options_.barrierColor) setBarrierColor(*options_.barrierColor);
}

QWidget* BottomSheetRoute::buildSurface(std::unique_ptr<QWidget> content) {
    std::unique_ptr<QWidget> body = std::move(content);
    // With a fixed height factor the content is given its height as it is and gets no scroller;
    // otherwise the scroller reports the content's height and takes over when the sheet is capped.
    if (!options_.heightFactor) body = std::make_unique<SheetScroller>(std::move(body));
    if (options_.showDragHandle) {
        auto holder = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(holder.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new DragHandle(options_.style.handle, holder.get()));
        // The stretch gives the content all the height that the fixed-height handle leaves.
        layout->addWidget(body.release(), 1);
        body = std::move(holder);
    }
    auto* surface =
        new OverlaySurface(std::move(body), options_.style.background, options_.style.topRadius,
                           true, !options_.paintSurface, this);
    // Presses that no child takes reach the surface; those drag the sheet.
    surface->installEventFilter(this);
    return surface;
}

// With default options in a 1000 by 800 rect, the width is 640 at x 180 and the height cap is 800
// * 9 / 16 = 450. Content that wants 600 gets 450 with its top at y 350; content that wants 200
// keeps it, with its top at y 600.
void BottomSheetRoute::layoutSurface() {
    QWidget* s = surface();
    const int width = std::min(rect().width(), options_.style.maxWidth);
    int height = 0;
    if (options_.heightFactor) {
        height = int(rect().height() * *options_.heightFactor);
    } else {
        height = s->hasHeightForWidth() ? s->heightForWidth(width) : s->sizeHint().height();
        height = std::min(height, int(rect().height() * options_.maxHeightFactor));
    }
    // Turns an invalid hint of -1 into 0 and keeps a height factor above 1 within the window.
    height = std::clamp(height, 0, rect().height());
    // The drag offset only moves the sheet and leaves its height alone. Because it is added here,
    // a new layout during a drag keeps the sheet where it was dragged.
    s->setGeometry((rect().width() - width) / 2, rect().height() - height + dragOffset_, width,
                   height);
}

bool BottomSheetRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched != surface() || !options_.enableDrag)
        return OverlayRoute::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            dragging_ = true;
            // Global coordinates are needed because the surface moves during the drag, which would
            // shift positions measured relative to it.
            pressY_ = lastY_ = int(mouse->globalPosition().y());
            velocity_ = 0;
            lastMove_.start();
            return true;
        }
        case QEvent::MouseMove: {
            if (!dragging_) break;
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int y = int(mouse->globalPosition().y());
            // At least 1 ms, so that two moves within the same millisecond do not divide by zero.
            // A move of 14 pixels in 10 ms gives 1400 pixels per second, twice the fling
            // threshold.
            const qint64 ms = std::max<qint64>(1, lastMove_.restart());
            velocity_ = (y - lastY_) * 1000.0 / double(ms);
            lastY_ = y;
            // Measured from the press, not from the last move, and never negative: dragging
            // upwards cannot lift the sheet above its resting place.
            dragTo(std::max(0, y - pressY_));
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!dragging_) break;
            dragging_ = false;
            endDrag();
            return true;
        default:
            break;
    }
    return OverlayRoute::eventFilter(watched, event);
}

void BottomSheetRoute::dragTo(int offset) {
    dragOffset_ = offset;
    layoutSurface();
}

void BottomSheetRoute::endDrag() {
    const int height = surface()->height();
    // For a sheet 400 high the limit is 140 pixels: released at 150 it asks to close, at 130 only
    // if the last move was fast enough.
    const bool far = height > 0 && dragOffset_ > height * kDismissShare;
    const bool fling = velocity_ > kFlingVelocity && dragOffset_ > 0;
    if (far || fling) {
        requestClose();
        // Once the route has left the stack there is nothing to move back. If it is still active
        // after the request, the sheet returns to its resting place.
        if (!isActive()) return;
    }
    dragTo(0);
}

QCoro::Task<QVariant> showModalBottomSheet(QWidget* context, ScreenBuilder builder,
                                           BottomSheetOptions options) {
    Navigator* navigator = Navigator::rootOf(context);
    if (!navigator) {
        log(QStringLiteral("showModalBottomSheet: no navigator above the calling widget"));
        // The task is already complete, so a caller that awaits it carries on with an empty result
        // instead of waiting for a route that was never pushed.
        return detail::completedRouteResult();
    }
    return navigator->push(
        std::make_unique<BottomSheetRoute>(std::move(builder), std::move(options)));
}

}  // namespace kv
