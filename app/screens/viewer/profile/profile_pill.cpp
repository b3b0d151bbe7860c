/*
 * Paints a capsule around an optional icon and a line of text, and sizes itself to fit them
 * exactly. sizeHint() and paintEvent() share the same paddings and textFont(), so a change to the
 * one layout must be made in the other as well.
 */
#include "app/screens/viewer/profile/profile_pill.h"

#include <QFontMetrics>
#include <QPainter>

#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

constexpr int kIconSize = 16;
constexpr int kPadX = 12;
constexpr int kPadY = 6;
constexpr int kGap = 6;

}  // namespace

ProfilePill::ProfilePill(QString icon, QString text, QColor color, Look look, QWidget* parent)
    : QWidget(parent),
      icon_(std::move(icon)),
      text_(std::move(text)),
      color_(std::move(color)),
      look_(look) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProfilePill::set(QString icon, QString text, QColor color) {
    icon_ = std::move(icon);
    text_ = std::move(text);
    color_ = std::move(color);
    // The size policy is fixed, so the layout has to ask for sizeHint() again or a longer text
    // would be cut.
    updateGeometry();
    update();
}

QFont ProfilePill::textFont() const {
    kv::TextStyle style = kv::currentTheme().textStyle(kv::TextRole::labelMedium);
    style.weight = 600;
    return style.font();
}

QSize ProfilePill::sizeHint() const {
    const QFontMetrics metrics(textFont());
    // With an icon and a text 40 wide the width is 24 + 22 + 40 = 86; without the icon it is 64.
    const int iconPart = icon_.isEmpty() ? 0 : kIconSize + kGap;
    return {kPadX * 2 + iconPart + metrics.horizontalAdvance(text_),
            kPadY * 2 + std::max(kIconSize, metrics.height())};
}

void ProfilePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards keeps the 1-pixel outline wholly inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = area.height() / 2;
    const QColor ink = look_ == Look::filled ? QColor(Qt::white) : color_;
    if (look_ == Look::filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
    } else {
        painter.setPen(QPen(kv::withOpacity(color_, 0.35), 1));
        painter.setBrush(kv::withOpacity(color_, 0.12));
    }
    painter.drawRoundedRect(area, radius, radius);
    qreal x = kPadX;
    if (!icon_.isEmpty()) {
        kv::paintIcon(painter, QRectF(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize), icon_,
                      ink);
        x += kIconSize + kGap;
    }
    painter.setFont(textFont());
    painter.setPen(ink);
    // The extra 1 leaves a spare pixel: at width 86, x is 34 and the text gets 41 for its 40.
    painter.drawText(QRectF(x, 0, width() - x - kPadX + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text_);
}
