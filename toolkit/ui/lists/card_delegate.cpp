#include "toolkit/ui/lists/card_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "toolkit/ui/theme/theme_manager.h"

namespace kv {

CardDelegate::CardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CardDelegate::setCardSize(QSize size) {
    if (size == cardSize_) return;
    cardSize_ = size;
    emit cardSizeChanged();
    emit sizeHintChanged(QModelIndex());
}

void CardDelegate::setGap(QSize gap) {
    if (gap == gap_) return;
    gap_ = gap;
    emit cardSizeChanged();
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return cardSize_ + gap_;
}

QRect CardDelegate::cardRect(const QRect& cell) const {
    return QRect(cell.topLeft(), cardSize_);
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    CardState state;
    state.hovered = option.state.testFlag(QStyle::State_MouseOver);
    // A view may say that its focus came from the pointer (kvFocusRing false): then the
    // current card shows no ring, as off a TV only keyboard focus is marked.
    // (Asked only of the focused cell: a property lookup for every cell of a frame costs.)
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        const QVariant ring = option.widget ? option.widget->property("kvFocusRing") : QVariant();
        state.focused = !ring.isValid() || ring.toBool();
    }
    state.selected = option.state.testFlag(QStyle::State_Selected);
    const QRectF rect = cardRect(option.rect);
    painter->save();
    painter->setRenderHints(cardHints(*painter));
    painter->setClipRect(option.rect);
    paintCard(*painter, rect, index, state);
    if (state.focused) {
        // Drawn inside the card: a cell cannot paint beyond its own rect.
        QPen pen(currentTheme().color(ColorRole::primary), 3);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(rect.adjusted(1.5, 1.5, -1.5, -1.5), focusRadius_, focusRadius_);
    }
    painter->restore();
}

}  // namespace kv
