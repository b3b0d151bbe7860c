/*
 * Paints a square icon button whose look hangs on one flag. setActive stores the flag and asks for
 * a repaint, and paintEvent reads it with the current theme each time it draws.
 */
#include "app/screens/admin/upload/upload_filter_button.h"

#include <QPainter>
#include <QPainterPath>

#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

UploadFilterButton::UploadFilterButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("uploadFilterButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    setToolTip(QStringLiteral("Filters"));
}

void UploadFilterButton::setActive(bool active) {
    // An unchanged flag causes no repaint, so the screen may pass it on each rebuild.
    if (active == active_) return;
    active_ = active;
    update();
}

void UploadFilterButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kv::Theme& theme = kv::currentTheme();
    // The dot overhangs the tile's corner, so the tile keeps 3 pixels free around it.
    const QRectF tile = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);
    QPainterPath path;
    path.addRoundedRect(tile, 12, 12);
    if (active_) {
        painter.fillPath(path, theme.color(kv::ColorRole::primary));
    } else {
        painter.fillPath(path, theme.color(kv::ColorRole::card));
        // The half pixel in the tile's inset puts this 1 pixel line on pixel centres, which keeps
        // it sharp.
        painter.setPen(QPen(theme.color(kv::ColorRole::divider), 1));
        painter.drawPath(path);
    }
    kv::paintIcon(painter, tile.adjusted(9, 9, -9, -9), QStringLiteral("filter_list"),
                  active_ ? QColor(Qt::white) : theme.color(kv::ColorRole::onSurface));
    if (active_) {
        // At 45 pixels wide the dot spans x 34 to 44, past the tile's edge at 41.5.
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(kv::ColorRole::error));
        painter.drawEllipse(QRectF(width() - 11, 1, 10, 10));
    }
}
