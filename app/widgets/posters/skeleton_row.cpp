/*
 * Draws a fixed-height placeholder row directly with QPainter, with no child widgets. The
 * constants set both the reported size and the drawn shapes, so the two stay in step.
 */
#include "app/widgets/posters/skeleton_row.h"

#include <QPainter>

#include "toolkit/ui/theme/theme_manager.h"

namespace {
constexpr int kTitleHeight = 32;
constexpr int kGap = 12;
constexpr int kStripHeight = 220;
constexpr int kCardWidth = 140;
constexpr int kPadding = 16;
}  // namespace

SkeletonRow::SkeletonRow(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kTitleHeight + kGap + kStripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int SkeletonRow::cardCount(int width) {
    if (width >= 1200) return 8;
    if (width >= 900) return 6;
    if (width >= 600) return 5;
    return 3;
}

QSize SkeletonRow::sizeHint() const {
    // Room for three cards, the smallest count: 32 + 3 * 152 = 488 wide and 32 + 12 + 220 = 264
    // high.
    return {kPadding * 2 + 3 * (kCardWidth + kGap), kTitleHeight + kGap + kStripHeight};
}

void SkeletonRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kv::currentTheme().color(kv::ColorRole::divider));
    painter.drawRoundedRect(QRectF(kPadding, 0, 160, kTitleHeight), 8, 8);
    const int top = kTitleHeight + kGap;
    // The count may overrun the width, and the widget's edge then cuts the last card: at 900 wide,
    // six cards end at 16 + 5 * 152 + 140 = 916.
    const int count = cardCount(width());
    for (int i = 0; i < count; ++i) {
        const qreal x = kPadding + i * (kCardWidth + kGap);
        painter.drawRoundedRect(QRectF(x, top, kCardWidth, 180), 12, 12);
        painter.drawRoundedRect(QRectF(x, top + 180 + 8, kCardWidth, 16), 4, 4);
    }
}
