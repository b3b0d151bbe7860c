#pragma once

#include <QMargins>
#include <QPainter>
#include <QSize>
#include <QStyledItemDelegate>

namespace kv {

// What a card painter needs to know of its cell beyond the record.
struct CardState {
    bool hovered = false;
    bool focused = false;  // the view's current cell while the view has the keyboard focus
    bool selected = false;
};

// A delegate that paints each cell as one card of a fixed size: subclasses paint the card
// into its rect. The cell is the card plus `gap` (on its right and bottom, so that cards in a
// strip or a grid sit `gap` apart without a margin before the first). No widget per card.
class CardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CardDelegate(QObject* parent = nullptr);

    void setCardSize(QSize size);
    [[nodiscard]] QSize cardSize() const { return cardSize_; }
    void setGap(QSize gap);
    [[nodiscard]] QSize gap() const { return gap_; }
    // Corner radius of the keyboard focus ring drawn around a focused card.
    void setFocusRadius(qreal radius) { focusRadius_ = radius; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The hints a card is painted with, on `painter`'s own.
    [[nodiscard]] static QPainter::RenderHints cardHints(const QPainter& painter) {
        return painter.renderHints() | QPainter::Antialiasing | QPainter::SmoothPixmapTransform;
    }

    // The card's rect inside a cell's rect.
    [[nodiscard]] QRect cardRect(const QRect& cell) const;

signals:
    void cardSizeChanged();

protected:
    virtual void paintCard(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                           const CardState& state) const = 0;

private:
    QSize cardSize_{160, 240};
    QSize gap_{16, 0};
    qreal focusRadius_ = 12;
};

}  // namespace kv
