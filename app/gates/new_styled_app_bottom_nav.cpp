/*
 * Splits the bar's width among the entries and paints them all in one paintEvent, with no child
 * widgets. The same itemRect places the drawing and answers entryRect for NavBarBase, so both
 * agree on where an item is. Colours are read again on each paint, and the selection comes from
 * the base.
 */
#include "app/gates/new_styled_app_bottom_nav.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "app/constants/app_theme.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/theme/icons.h"

NewStyledAppBottomNav::NewStyledAppBottomNav(int currentIndex, NavItems items,
                                             std::function<void(int)> onTap, QWidget* parent)
    : NavBarBase(Qt::Horizontal, currentIndex, std::move(items), std::move(onTap), parent) {
    setObjectName(QStringLiteral("NewStyledAppBottomNav"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kItemHeight);
    kv::keepClearOfSnackBars(this);
}

QSize NewStyledAppBottomNav::sizeHint() const {
    return {int(items().size()) * 80, kItemHeight};
}

QSize NewStyledAppBottomNav::minimumSizeHint() const {
    return {0, kItemHeight};
}

QRect NewStyledAppBottomNav::itemRect(int index) const {
    if (items().isEmpty()) return {};
    // Both edges are rounded from the fractional width, so neighbours meet without gap or overlap:
    // 400 pixels over 3 items give edges 0, 133, 267 and 400, hence widths 133, 134 and 133.
    const qreal width = qreal(this->width()) / items().size();
    const int left = qRound(index * width);
    return QRect(left, 0, qRound((index + 1) * width) - left, kItemHeight);
}

void NewStyledAppBottomNav::paintEvent(QPaintEvent*) {
    const NavColors colors = NavColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colors.background);
    // The label style of the light theme in every theme, so both bars read the same.
    const kv::TextStyle base = AppTheme::lightTheme().textStyle(kv::TextRole::labelSmall);
    const NavItems& items = this->items();
    for (int i = 0; i < items.size(); ++i) {
        const bool selected = i == currentIndex();
        const QColor color = selected ? colors.selected : colors.unselected;
        const QRect area = itemRect(i);
        paintHighlight(painter, i, QRectF(area).adjusted(6, 6, -6, -6), 12);
        // Icon, gap and label line are centred as one block: (75 - 26 - 4 - 16) / 2 gives 14, so
        // the label starts at 44 and ends at 60.
        const int top = area.top() + (kItemHeight - kIconSize - 4 - 16) / 2;
        kv::paintIcon(painter,
                      QRectF(area.center().x() - kIconSize / 2.0, top, kIconSize, kIconSize),
                      items[i].icon, color);
        QFont font = base.withSize(kLabelSize).withWeight(selected ? 600 : 400).font();
        // Shrunk to fit the item's width rather than cut.
        const qreal available = area.width() - 8;
        // A 12 pixel font with 72 available and 96 needed becomes 9; the floor of 1 keeps the size
        // valid when the item is under 8 wide.
        const qreal needed = QFontMetricsF(font).horizontalAdvance(items[i].label);
        if (needed > available && needed > 0)
            font.setPixelSize(std::max(1, int(font.pixelSize() * available / needed)));
        painter.setFont(font);
        painter.setPen(color);
        const QRectF label(area.left() + 4, top + kIconSize + 4, available, 16);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         items[i].label);
    }
}
