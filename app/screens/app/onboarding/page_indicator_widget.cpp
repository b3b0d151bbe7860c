/*
 * Paints the page bars from a single fractional index, shown_. setCurrentIndex animates it towards
 * the new page and each step repaints; activeShare turns it into a share per bar, from which
 * barRects takes the width and paintEvent the opacity.
 */
#include "app/screens/app/onboarding/page_indicator_widget.h"

#include <QPainter>
#include <cmath>

#include "toolkit/ui/theme/theme_manager.h"

PageIndicatorWidget::PageIndicatorWidget(int currentIndex, int pageCount, QWidget* parent)
    : QWidget(parent), currentIndex_(currentIndex), pageCount_(pageCount), shown_(currentIndex) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    animation_.setDuration(300);
    animation_.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toReal();
        update();
    });
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
            [this] { update(); });
}

void PageIndicatorWidget::setCurrentIndex(int index) {
    if (index == currentIndex_) return;
    currentIndex_ = index;
    animation_.stop();
    // Starting from shown_ and not from the old index keeps a change during a running animation
    // smooth: at 0.4 on the way to 1, a call with 2 runs from 0.4 to 2. Both ends are qreal
    // because QVariantAnimation interpolates only between values of one type.
    animation_.setStartValue(shown_);
    animation_.setEndValue(qreal(index));
    animation_.start();
}

// With shown_ at 1.25, bar 1 has 0.75, bar 2 has 0.25 and the others 0.
qreal PageIndicatorWidget::activeShare(int bar) const {
    return std::max(0.0, 1.0 - std::abs(qreal(bar) - shown_));
}

QList<QRectF> PageIndicatorWidget::barRects() const {
    QList<QRectF> rects;
    qreal total = 0;
    QList<qreal> widths;
    for (int i = 0; i < pageCount_; ++i) {
        // For shares of 0.75 and 0.25 the widths are 26 and 14, together 40 as for 32 and 8 at
        // rest, so the row keeps its total width while it moves.
        widths.append(kDotWidth + (kActiveWidth - kDotWidth) * activeShare(i));
        total += widths.back() + 2 * kMargin;
    }
    qreal x = (width() - total) / 2.0;
    const qreal y = (height() - kHeight) / 2.0;
    for (qreal w : widths) {
        rects.append(QRectF(x + kMargin, y, w, kHeight));
        x += w + 2 * kMargin;
    }
    return rects;
}

QSize PageIndicatorWidget::sizeHint() const {
    // Four pages give 3 * 8 + 32 = 56, plus 32 for the margins: 88 wide and 16 high.
    const int bars = std::max(0, pageCount_ - 1) * kDotWidth + (pageCount_ > 0 ? kActiveWidth : 0);
    return {bars + 2 * kMargin * pageCount_, kHeight + 2 * kMargin};
}

void PageIndicatorWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor primary = kv::currentTheme().color(kv::ColorRole::primary);
    const QList<QRectF> rects = barRects();
    for (int i = 0; i < rects.size(); ++i) {
        const qreal share = activeShare(i);
        painter.setBrush(kv::withOpacity(primary, 0.3 + 0.7 * share));
        painter.drawRoundedRect(rects[i], 4, 4);
    }
}
