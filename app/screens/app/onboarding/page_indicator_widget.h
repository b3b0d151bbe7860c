#pragma once

#include <QVariantAnimation>
#include <QWidget>

// One bar per page, centred: the current page's bar 32 wide in the primary colour, the
// others 8 wide at 30 %; all 8 high, 4 apart on each side. Changes animate over 300 ms.
class PageIndicatorWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kActiveWidth = 32;
    static constexpr int kDotWidth = 8;
    static constexpr int kHeight = 8;
    static constexpr int kMargin = 4;

    PageIndicatorWidget(int currentIndex, int pageCount, QWidget* parent = nullptr);

    void setCurrentIndex(int index);
    [[nodiscard]] int currentIndex() const { return currentIndex_; }
    [[nodiscard]] int pageCount() const { return pageCount_; }
    // The bar rectangles as drawn now.
    [[nodiscard]] QList<QRectF> barRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] qreal activeShare(int bar) const;

    int currentIndex_;
    int pageCount_;
    qreal shown_;  // the animated index
    QVariantAnimation animation_;
};
