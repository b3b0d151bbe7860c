/*
 * Paints the vertical bar in one of two shapes, fixed at construction by kind_, which decides the
 * width, the entry geometry, the background and the drawing branch. entryRect is the one source of
 * entry positions: paintEvent draws from it, and NavBarBase sees it as its override. Within an
 * entry the order is selection fill, highlight, icon, label, so the icon and the text stay on top
 * of the tints.
 */
#include "app/gates/side_navigation.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

constexpr int kRailEntry = 72;
constexpr int kPanelRow = 48;
constexpr int kIcon = 24;

}  // namespace

SideNavigation::SideNavigation(Kind kind, int selectedIndex, NavItems items,
                               std::function<void(int)> onSelect, QWidget* parent)
    : NavBarBase(Qt::Vertical, selectedIndex, std::move(items), std::move(onSelect), parent),
      kind_(kind) {
    setObjectName(kind == Kind::rail ? QStringLiteral("navigationRail")
                                     : QStringLiteral("navigationPanel"));
    setFixedWidth(kind == Kind::rail ? kRailWidth : kPanelWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

// Entries stack from the top without gaps and do not shrink with the bar's height. Index 2 starts
// at 8 + 2 * 72 = 152 in the rail and at 64 + 8 + 2 * 48 = 168 in the panel, where a width of 200
// leaves rows 184 wide, inset by 8 on both sides.
QRect SideNavigation::entryRect(int index) const {
    if (kind_ == Kind::rail) return QRect(0, 8 + index * kRailEntry, width(), kRailEntry);
    return QRect(8, kPanelHeader + 8 + index * kPanelRow, width() - 16, kPanelRow);
}

void SideNavigation::paintEvent(QPaintEvent*) {
    const kv::Theme& theme = kv::currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), kind_ == Kind::panel ? theme.color(kv::ColorRole::card)
                                                  : theme.color(kv::ColorRole::surface));
    const QColor selectedColor = theme.color(kv::ColorRole::primary);
    const QColor plain = theme.color(kv::ColorRole::onSurfaceVariant);
    const NavItems& items = this->items();
    for (int i = 0; i < items.size(); ++i) {
        const bool selected = i == selectedIndex();
        const QRect entry = entryRect(i);
        const QColor color = selected ? selectedColor : plain;
        if (kind_ == Kind::rail) {
            // The selected destination's icon sits on a pill.
            const QRectF icon(entry.center().x() - kIcon / 2.0, entry.top() + 10, kIcon, kIcon);
            // Grows the 24 pixel icon square to 56 by 32, so the radius of 16 makes fully round
            // ends; the highlight uses the same shape.
            const QRectF pillArea = icon.adjusted(-16, -4, 16, 4);
            if (selected) {
                QPainterPath pill;
                pill.addRoundedRect(pillArea, 16, 16);
                painter.fillPath(pill, theme.color(kv::ColorRole::secondaryContainer));
            }
            paintHighlight(painter, i, pillArea, 16);
            kv::paintIcon(painter, icon, items[i].icon, color);
            painter.setFont(theme.textStyle(kv::TextRole::labelMedium).font());
            painter.setPen(color);
            // Starts 40 below the entry's top (10 + 24 + 6) and is 18 high, so it ends at 58 of
            // the entry's 72.
            painter.drawText(QRect(entry.left(), int(icon.bottom()) + 6, entry.width(), 18),
                             Qt::AlignHCenter | Qt::TextSingleLine, items[i].label);
        } else {
            if (selected) {
                QPainterPath row;
                row.addRoundedRect(QRectF(entry), 24, 24);
                painter.fillPath(row, theme.color(kv::ColorRole::secondaryContainer));
            }
            paintHighlight(painter, i, QRectF(entry), 24);
            kv::paintIcon(painter,
                          QRectF(entry.left() + 16, entry.center().y() - kIcon / 2.0, kIcon, kIcon),
                          items[i].icon, color);
            painter.setFont(theme.textStyle(kv::TextRole::labelLarge).font());
            painter.setPen(color);
            // The text starts at 56: 16 of inset, 24 of icon, 16 of gap.
            painter.drawText(entry.adjusted(56, 0, -8, 0),
                             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, items[i].label);
        }
    }
}
