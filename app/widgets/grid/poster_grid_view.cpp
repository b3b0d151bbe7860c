#include "app/widgets/grid/poster_grid_view.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

#include "app/widgets/grid/grid_columns.h"
#include "app/widgets/grid/poster_grid_delegate.h"

namespace {
constexpr int kGap = 12;
// A pointer moving further than this while held is a scroll, not a long press.
constexpr int kPressSlop = 8;
}  // namespace

PosterGridView::PosterGridView(PosterGridDelegate* delegate, QWidget* parent)
    : kv::CardListView(parent), delegate_(delegate), sixFrom_(GridColumns::kSixColumnsFrom) {
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setSpacing(0);
    verticalScrollBar()->setSingleStep(48);
    // The cells keep the header's 16 px from the left edge; their own gap is on the right.
    setViewportMargins(16, 4, 4, 0);
    delegate_->setParent(this);
    delegate_->setGap(QSize(kGap, kGap));
    setItemDelegate(delegate_);
    delegate_->attach(this);
    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    connect(&longPress_, &QTimer::timeout, this, [this] {
        if (!pressed_.isValid()) return;
        longPressFired_ = true;
        emit cardLongPressed(pressed_);
    });
}

void PosterGridView::setSixColumnsFrom(int width) {
    sixFrom_ = width;
    applyWidth();
}

void PosterGridView::setListForm(bool list, int rowHeight) {
    list_ = list;
    listRowHeight_ = rowHeight;
    delegate_->setListForm(list);
    applyWidth();
}

void PosterGridView::applyWidth(bool always) {
    const int columns = list_ ? 1 : GridColumns::columnsFor(width(), sixFrom_);
    // A wrapping list view lays its cells out in its width less a scroll bar's, whether the
    // bar shows or not: the cells share that width, so that the bar coming or going moves
    // nothing.
    const QScrollBar* bar = verticalScrollBar();
    const int barExtent =
        style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, bar) != 0
            ? 0
            : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    laidOutWidth_ = maximumViewportSize().width() - barExtent;
    // It wraps a row whose cells would reach its right edge exactly: leave a pixel.
    const int cellWidth = std::max(kGap + 1, (laidOutWidth_ - 1) / columns);
    const int cellHeight =
        list_ ? listRowHeight_ : static_cast<int>(cellWidth / GridColumns::kCellAspect);
    const QSize card(cellWidth - kGap, cellHeight - kGap);
    // A view shown again at its size (the body switching back from its skeletons) keeps its
    // layout: laying tens of thousands of cells out again would cost every keystroke.
    if (!always && card == delegate_->cardSize() && columns == columns_) return;
    columns_ = columns;
    delegate_->setCardSize(card);
    doItemsLayout();
    viewport()->update();
}

void PosterGridView::resizeEvent(QResizeEvent* event) {
    kv::CardListView::resizeEvent(event);
    applyWidth(false);
}

void PosterGridView::layoutNow() {
    executeDelayedItemsLayout();
}

void PosterGridView::mousePressEvent(QMouseEvent* event) {
    longPressFired_ = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        setFocusRing(false);
        if (index.isValid()) emit cardLongPressed(index);
        event->accept();
        return;
    }
    pressed_ = index;
    pressPos_ = event->position().toPoint();
    if (index.isValid() && event->button() == Qt::LeftButton) longPress_.start();
    kv::CardListView::mousePressEvent(event);
}

void PosterGridView::mouseMoveEvent(QMouseEvent* event) {
    if (longPress_.isActive() &&
        (event->position().toPoint() - pressPos_).manhattanLength() > kPressSlop) {
        longPress_.stop();
    }
    kv::CardListView::mouseMoveEvent(event);
}

void PosterGridView::mouseReleaseEvent(QMouseEvent* event) {
    longPress_.stop();
    pressed_ = QPersistentModelIndex();
    if (longPressFired_) {
        // The press was a long press: no click follows it.
        longPressFired_ = false;
        event->accept();
        return;
    }
    kv::CardListView::mouseReleaseEvent(event);
}
