#include "app/widgets/grid/poster_grid_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include "app/widgets/grid/grid_columns.h"
#include "app/widgets/grid/poster_grid_delegate.h"

namespace {
constexpr int kGap = 12;
// A pointer moving further than this while held is a scroll, not a long press.
constexpr int kPressSlop = 8;

// Events after which the scroll area's minimum size may differ.
bool changesLook(QEvent::Type type) {
    return type == QEvent::StyleChange || type == QEvent::FontChange ||
           type == QEvent::LayoutDirectionChange;
}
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
    // Their looks are part of the minimum size.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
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

QSize PosterGridView::cellSize() const {
    const QSize cell = delegate_->cardSize() + delegate_->gap();
    return cell.expandedTo(QSize(1, 1));
}

int PosterGridView::rowCount() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

std::pair<int, int> PosterGridView::shownLines() const {
    const int height = cellSize().height();
    const int first = verticalOffset() / height;
    const int last = (verticalOffset() + viewport()->height() - 1) / height;
    return {first, last};
}

QRect PosterGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()) return {};
    const QSize cell = cellSize();
    const int row = index.row();
    return QRect((row % columns_) * cell.width() - horizontalOffset(),
                 (row / columns_) * cell.height() - verticalOffset(), cell.width(), cell.height());
}

QModelIndex PosterGridView::indexAt(const QPoint& point) const {
    if (!model()) return {};
    const QSize cell = cellSize();
    const int x = point.x() + horizontalOffset();
    const int y = point.y() + verticalOffset();
    if (x < 0 || y < 0) return {};
    const int column = x / cell.width();
    if (column >= columns_) return {};
    const int row = (y / cell.height()) * columns_ + column;
    if (row >= rowCount()) return {};
    return model()->index(row, 0, rootIndex());
}

void PosterGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect rect = visualRect(index);
    if (!rect.isValid()) return;
    QScrollBar* bar = verticalScrollBar();
    const int top = rect.top() + verticalOffset();
    const int height = viewport()->height();
    switch (hint) {
        case PositionAtTop:
            bar->setValue(top);
            break;
        case PositionAtBottom:
            bar->setValue(top + rect.height() - height);
            break;
        case PositionAtCenter:
            bar->setValue(top + (rect.height() - height) / 2);
            break;
        case EnsureVisible:
            if (rect.top() < 0) {
                bar->setValue(top);
            } else if (rect.bottom() >= height) {
                bar->setValue(top + rect.height() - height);
            }
            break;
    }
}

void PosterGridView::doItemsLayout() {
    // Nothing to place: the cells' rects are arithmetic. Only the scroll range follows.
    QAbstractItemView::doItemsLayout();
    // The lines around may hold other cards now.
    aheadLines_ = {-1, -1};
    shownAt_ = {-1, -1};
    viewport()->update();
}

QModelIndex PosterGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = rowCount();
    if (count == 0) return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return model()->index(0, 0, rootIndex());
    const int row = current.row();
    const int page = std::max(1, viewport()->height() / cellSize().height()) * columns_;
    int next = row;
    switch (action) {
        case MoveLeft:
        case MovePrevious:
            if (row % columns_ > 0 || action == MovePrevious) next = row - 1;
            break;
        case MoveRight:
        case MoveNext:
            if ((row + 1) % columns_ != 0 || action == MoveNext) next = row + 1;
            break;
        case MoveUp:
            next = row - columns_;
            break;
        case MoveDown:
            next = row + columns_;
            break;
        case MovePageUp:
            next = std::max(row % columns_, row - page);
            break;
        case MovePageDown:
            next = row + page;
            if (next >= count) next = row + ((count - 1 - row) / columns_) * columns_;
            break;
        case MoveHome:
            next = 0;
            break;
        case MoveEnd:
            next = count - 1;
            break;
    }
    // A step off the grid stays on the current cell.
    if (next < 0 || next >= count) next = row;
    return model()->index(next, 0, rootIndex());
}

int PosterGridView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int PosterGridView::verticalOffset() const {
    return verticalScrollBar()->value();
}

bool PosterGridView::isIndexHidden(const QModelIndex&) const {
    return false;
}

void PosterGridView::setSelection(const QRect&, QItemSelectionModel::SelectionFlags) {}

QRegion PosterGridView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            region += visualRect(model()->index(row, 0, rootIndex()));
    }
    return region;
}

void PosterGridView::updateGeometries() {
    const int lines = (rowCount() + columns_ - 1) / columns_;
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(height);
    bar->setRange(0, std::max(0, lines * cellSize().height() - height));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void PosterGridView::scrollContentsBy(int dx, int dy) {
    viewport()->scroll(dx, dy);
}

void PosterGridView::paintEvent(QPaintEvent* event) {
    const int count = rowCount();
    if (count == 0) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State base = option.state;
    const QModelIndex current = currentIndex();
    const QModelIndex hovered = hoveredIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QRect dirty = event->rect();
    const auto [firstLine, lastLine] = shownLines();
    const int end = std::min(count, (lastLine + 1) * columns_);
    // What the cells lack from the paint cache is painted first, side by side on the paint
    // pool: a new list or a jump shows only cards never painted before.
    const qreal dpr = viewport()->devicePixelRatioF();
    QList<kv::PaintCache::Part> parts;
    for (int row = firstLine * columns_; row < end; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        const QRect cell = visualRect(index);
        if (cell.intersects(dirty)) delegate_->prepareCell(parts, cell, index, dpr);
    }
    QPainter painter(viewport());
    const QPainter::RenderHints hints = kv::CardDelegate::cardHints(painter);
    kv::PaintCache::shared().prepare(std::move(parts), dpr, hints, true);
    for (int row = firstLine * columns_; row < end; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        option.rect = visualRect(index);
        if (!option.rect.intersects(dirty)) continue;
        option.state = base;
        if (focus && index == current) option.state |= QStyle::State_HasFocus;
        if (index == hovered) option.state |= QStyle::State_MouseOver;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
    prepareAround(firstLine, lastLine, dpr, hints);
}

void PosterGridView::prepareAround(int firstLine, int lastLine, qreal dpr,
                                   QPainter::RenderHints hints) {
    // After the frame, once per place: the lines half a viewport above and below, painted
    // ahead on the pool while the user looks, so that the next scroll finds them in the
    // cache. A scroll asks only for the lines it brought near.
    aheadDpr_ = dpr;
    aheadHints_ = hints;
    if (aheadPosted_ || (firstLine == shownAt_.first && lastLine == shownAt_.second)) return;
    aheadPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        aheadPosted_ = false;
        if (!isVisible() || !model()) return;
        const auto [first, last] = shownLines();
        shownAt_ = {first, last};
        const int reach = std::max(1, (last - first + 2) / 2);
        const std::pair<int, int> wanted{std::max(0, first - reach), last + 1 + reach};
        const int count = rowCount();
        QList<kv::PaintCache::Part> parts;
        const auto add = [&](int fromLine, int toLine) {
            const int end = std::min(count, toLine * columns_);
            for (int row = std::max(0, fromLine * columns_); row < end; ++row) {
                const QModelIndex index = model()->index(row, 0, rootIndex());
                delegate_->prepareCell(parts, visualRect(index), index, aheadDpr_);
            }
        };
        const auto [had, hadEnd] = aheadLines_;
        if (had < 0 || wanted.second <= had || wanted.first >= hadEnd) {
            add(wanted.first, first);  // the lines shown were painted with the frame
            add(last + 1, wanted.second);
        } else {
            add(wanted.first, had);
            add(hadEnd, wanted.second);
        }
        aheadLines_ = wanted;
        kv::PaintCache::shared().prepare(std::move(parts), aheadDpr_, aheadHints_, false);
    });
}

void PosterGridView::resizeEvent(QResizeEvent* event) {
    kv::CardListView::resizeEvent(event);
    applyWidth(false);
}

QSize PosterGridView::minimumSizeHint() const {
    if (!minimumSizeHint_.isValid()) minimumSizeHint_ = kv::CardListView::minimumSizeHint();
    return minimumSizeHint_;
}

void PosterGridView::changeEvent(QEvent* event) {
    if (changesLook(event->type())) minimumSizeHint_ = QSize();
    kv::CardListView::changeEvent(event);
}

bool PosterGridView::eventFilter(QObject* watched, QEvent* event) {
    if (changesLook(event->type())) minimumSizeHint_ = QSize();
    return kv::CardListView::eventFilter(watched, event);
}

void PosterGridView::layoutNow() {
    executeDelayedItemsLayout();
}

bool PosterGridView::inMenuArea(const QModelIndex& index, QPoint point) const {
    if (!menuArea_ || !index.isValid()) return false;
    const QRectF card(delegate_->cardRect(visualRect(index)));
    return menuArea_(card).contains(QPointF(point));
}

void PosterGridView::mousePressEvent(QMouseEvent* event) {
    longPressFired_ = false;
    menuPressed_ = QPersistentModelIndex();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && inMenuArea(index, event->position().toPoint())) {
        // Not a press on the card: the view never sees it, so no click and no long press.
        setFocusRing(false);
        menuPressed_ = index;
        event->accept();
        return;
    }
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
    if (menuPressed_.isValid()) {
        const QModelIndex index = indexAt(event->position().toPoint());
        const bool onMark = index == menuPressed_ && inMenuArea(index, event->position().toPoint());
        menuPressed_ = QPersistentModelIndex();
        event->accept();
        if (onMark && event->button() == Qt::LeftButton) emit cardLongPressed(index);
        return;
    }
    if (longPressFired_) {
        // The press was a long press: no click follows it.
        longPressFired_ = false;
        event->accept();
        return;
    }
    kv::CardListView::mouseReleaseEvent(event);
}

void PosterGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click on the mark is one more press on the mark.
    if (event->button() == Qt::LeftButton &&
        inMenuArea(indexAt(event->position().toPoint()), event->position().toPoint())) {
        mousePressEvent(event);
        return;
    }
    kv::CardListView::mouseDoubleClickEvent(event);
}
