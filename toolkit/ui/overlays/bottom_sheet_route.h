#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <optional>

#include "platform/async/async.h"
#include "toolkit/ui/overlays/overlay_route.h"

namespace kv {

struct BottomSheetStyle {
    ColorRef background{ColorRole::surface};
    ColorRef handle{ColorRole::onSurfaceVariant, 0.4};
    qreal topRadius = 16;
    int maxWidth = 640;
};

struct BottomSheetOptions {
    bool isDismissible = true;
    bool enableDrag = true;
    // A fixed height as a share of the window's height (0.7 for 70 %); otherwise the
    // content's own height, at most maxHeightFactor of the window, the content scrolling
    // when it needs more than that.
    std::optional<qreal> heightFactor;
    qreal maxHeightFactor = 9.0 / 16.0;
    // Off: the content paints its own background (a "transparent" sheet).
    bool paintSurface = true;
    bool showDragHandle = false;
    std::optional<ColorRef> barrierColor;
    BottomSheetStyle style;
};

// A modal sheet at the bottom of the window: rounded top corners, dismissed by the barrier,
// Escape or a drag down (unless not dismissible).
class BottomSheetRoute : public OverlayRoute {
    Q_OBJECT
public:
    BottomSheetRoute(ScreenBuilder builder, BottomSheetOptions options = {},
                     RouteSettings settings = {});

    // A drag further down than this share of the sheet's height dismisses it on release.
    static constexpr qreal kDismissShare = 0.35;
    // So does a faster downward fling, in pixels per second.
    static constexpr qreal kFlingVelocity = 700;

    [[nodiscard]] int dragOffset() const { return dragOffset_; }

protected:
    QWidget* buildSurface(std::unique_ptr<QWidget> content) override;
    void layoutSurface() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dragTo(int offset);
    void endDrag();

    BottomSheetOptions options_;
    bool dragging_ = false;
    int pressY_ = 0;
    int dragOffset_ = 0;
    int lastY_ = 0;
    QElapsedTimer lastMove_;
    qreal velocity_ = 0;
};

// Pushes a modal bottom sheet on the root navigator of `context`; the task gives the value it
// was popped with, or an empty QVariant when dismissed or removed.
QCoro::Task<QVariant> showModalBottomSheet(QWidget* context, ScreenBuilder builder,
                                           BottomSheetOptions options = {});

// Opens a modal bottom sheet `Sheet(args...)`, built from copies of `args`, without waiting
// for it to close: the sheet reports through its own callbacks. A failure is logged under
// `label`.
template <class Sheet, class... Args>
void openBottomSheet(const QString& label, QWidget* context, BottomSheetOptions options,
                     Args... args) {
    detach(label, showModalBottomSheet(
                      context,
                      [args...](const RouteSettings&) -> std::unique_ptr<QWidget> {
                          return std::make_unique<Sheet>(args...);
                      },
                      std::move(options)));
}

}  // namespace kv
