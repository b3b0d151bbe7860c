#include "app/gates/new_styled_app_bottom_nav.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "app/constants/app_theme.h"
#include "toolkit/ui/theme/icons.h"

NewStyledAppBottomNav::NewStyledAppBottomNav(int currentIndex, NavItems items,
                                             std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent),
      currentIndex_(currentIndex),
      items_(std::move(items)),
      onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("NewStyledAppBottomNav"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kItemHeight);
}

void NewStyledAppBottomNav::setCurrentIndex(int index) {
    if (index == currentIndex_) return;
    currentIndex_ = index;
    update();
}

QSize NewStyledAppBottomNav::sizeHint() const {
    return {int(items_.size()) * 80, kItemHeight};
}

QSize NewStyledAppBottomNav::minimumSizeHint() const {
    return {0, kItemHeight};
}

QRect NewStyledAppBottomNav::itemRect(int index) const {
    if (items_.isEmpty()) return {};
    const qreal width = qreal(this->width()) / items_.size();
    const int left = qRound(index * width);
    return QRect(left, 0, qRound((index + 1) * width) - left, kItemHeight);
}

int NewStyledAppBottomNav::indexAt(const QPoint& point) const {
    for (int i = 0; i < items_.size(); ++i) {
        if (itemRect(i).contains(point)) return i;
    }
    return -1;
}

void NewStyledAppBottomNav::paintEvent(QPaintEvent*) {
    const NavColors colors = NavColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colors.background);
    // The label style of the light theme in every theme, so both bars read the same.
    const kv::TextStyle base = AppTheme::lightTheme().textStyle(kv::TextRole::labelSmall);
    for (int i = 0; i < items_.size(); ++i) {
        const bool selected = i == currentIndex_;
        const QColor color = selected ? colors.selected : colors.unselected;
        const QRect area = itemRect(i);
        const int top = area.top() + (kItemHeight - kIconSize - 4 - 16) / 2;
        kv::paintIcon(painter,
                      QRectF(area.center().x() - kIconSize / 2.0, top, kIconSize, kIconSize),
                      items_[i].icon, color);
        QFont font = base.withSize(kLabelSize).withWeight(selected ? 600 : 400).font();
        // Shrunk to fit the item's width rather than cut.
        const qreal available = area.width() - 8;
        const qreal needed = QFontMetricsF(font).horizontalAdvance(items_[i].label);
        if (needed > available && needed > 0)
            font.setPixelSize(std::max(1, int(font.pixelSize() * available / needed)));
        painter.setFont(font);
        painter.setPen(color);
        const QRectF label(area.left() + 4, top + kIconSize + 4, available, 16);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         items_[i].label);
    }
}

void NewStyledAppBottomNav::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : -1;
}

void NewStyledAppBottomNav::mouseReleaseEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().toPoint());
    const bool tapped = event->button() == Qt::LeftButton && index >= 0 && index == pressed_;
    pressed_ = -1;
    // The action may rebuild the shell and delete this bar: nothing runs after it.
    if (tapped && onTap_) onTap_(index);
}
