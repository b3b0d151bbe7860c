/*
 * Paints the whole tab bar itself, in one pass from back to front, while QTabBar keeps the tabs,
 * the selection and the mouse handling. The size hint and the painting share the titleSmall font,
 * and the colours are read at each paint, so a changed theme shows with the next repaint.
 */
#include "app/screens/admin/upload/upload_tab_bar.h"

#include <QPainter>

#include "toolkit/ui/theme/theme_manager.h"

namespace {
constexpr int kTabHeight = 46;
}  // namespace

UploadTabBar::UploadTabBar(QWidget* parent) : QTabBar(parent) {
    setExpanding(true);
    setDrawBase(false);
    setDocumentMode(true);
    setCursor(Qt::PointingHandCursor);
    setFont(kv::currentTheme().textStyle(kv::TextRole::titleSmall).font());
}

QSize UploadTabBar::tabSizeHint(int index) const {
    // The width stays the base class's, measured with the font set in the constructor.
    QSize size = QTabBar::tabSizeHint(index);
    size.setHeight(kTabHeight);
    return size;
}

void UploadTabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kv::Theme& theme = kv::currentTheme();
    painter.fillRect(rect(), theme.color(kv::ColorRole::surface));
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme.color(kv::ColorRole::divider));
    QFont font = kv::currentTheme().textStyle(kv::TextRole::titleSmall).font();
    for (int i = 0; i < count(); ++i) {
        const QRect tab = tabRect(i);
        const bool selected = i == currentIndex();
        font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        painter.setFont(font);
        painter.setPen(selected ? theme.color(kv::ColorRole::primary)
                                : theme.color(kv::ColorRole::onSurfaceVariant));
        painter.drawText(tab, Qt::AlignCenter, tabText(i));
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.color(kv::ColorRole::primary));
            // bottom() is the last pixel row inside the tab: for a 46-pixel tab at the top it is
            // 45, so the bar covers rows 43 to 45 and hides the divider there.
            painter.drawRoundedRect(QRectF(tab.left() + 16, tab.bottom() - 2, tab.width() - 32, 3),
                                    1.5, 1.5);
        }
    }
}
