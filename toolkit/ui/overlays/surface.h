#pragma once

#include <QWidget>

#include "toolkit/ui/theme/color_role.h"

namespace kv {

// The card an overlay's content sits on: a filled shape with rounded corners (all of them,
// or only the top two for a sheet). Paints nothing when transparent.
class OverlaySurface : public QWidget {
    Q_OBJECT
public:
    OverlaySurface(std::unique_ptr<QWidget> content, ColorRef background, qreal radius,
                   bool topCornersOnly, bool transparent, QWidget* parent);

    [[nodiscard]] QPainterPath shape() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorRef background_;
    qreal radius_;
    bool topCornersOnly_;
    bool transparent_;
};

// Paints a soft shadow around `shape` (in the painter's coordinates).
void paintSoftShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, int spread);

}  // namespace kv
