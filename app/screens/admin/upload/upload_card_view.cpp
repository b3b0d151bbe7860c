#include "app/screens/admin/upload/upload_card_view.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QScrollBar>

#include "app/constants/image_stores.h"
#include "app/widgets/posters/delegate_image_source.h"

namespace {
// Side margins of the list and grid.
constexpr int kMargin = 16;
// A horizontal move of this many pixels makes a press a slide rather than a click.
constexpr int kSlideStart = 8;
}  // namespace

UploadCardView::UploadCardView(Form form, QWidget* parent)
    : QListView(parent),
      form_(form),
      images_(new DelegateImageSource(ImageStores::uploadsCacheManager(), this)),
      delegate_(new UploadCardDelegate(model_, *images_, this)) {
    setObjectName(form == Form::list ? QStringLiteral("uploadList") : QStringLiteral("uploadGrid"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    if (form_ == Form::grid) {
        setViewMode(QListView::IconMode);
        setMovement(QListView::Static);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
    } else {
        setViewMode(QListView::ListMode);
        setFlow(QListView::TopToBottom);
    }
    setResizeMode(QListView::Adjust);
    setSpacing(0);
    setViewportMargins(kMargin, kMargin, kMargin - (form_ == Form::grid ? kColumnSpacing : 0), 0);
    delegate_->setSlideOffset([this](int row) { return row == slideRow_ ? slide_ : 0; });
    delegate_->setEntry([this](int row) { return entry(row); });
    delegate_->setEntryForm(form_ == Form::list ? UploadCardDelegate::Entry::slideUp
                                                : UploadCardDelegate::Entry::grow);
    clock_.start();
    tick_.setInterval(16);
    connect(&tick_, &QTimer::timeout, this, [this] {
        viewport()->update();
        bool running = false;
        for (int row = 0; row < model_.rowCount() && !running; ++row) running = entry(row) < 1.0;
        if (!running) tick_.stop();
    });
    setItemDelegate(delegate_);
    setModel(&model_);
    applySizes();
}

void UploadCardView::setCards(const QList<UploadCardModel>& cards, QWidget* header) {
    QList<UploadCell> cells;
    if (header) cells.append(std::nullopt);
    for (const UploadCardModel& card : cards) cells.append(card);
    slideRow_ = -1;
    slide_ = 0;
    const qint64 now = clock_.elapsed();
    bool arrived = false;
    for (const UploadCardModel& card : cards) {
        if (shownAt_.contains(card.id)) continue;
        shownAt_.insert(card.id, now);
        arrived = true;
    }
    // A reset drops the cells' widgets, the previous panel with them.
    model_.setItems(std::move(cells));
    header_ = header;
    if (header) {
        header->setParent(viewport());
        setIndexWidget(model_.index(0), header);
    }
    applySizes();
    if (arrived && !tick_.isActive()) tick_.start();
}

qreal UploadCardView::entry(int row) const {
    if (row < 0 || row >= model_.rowCount() || !model_.at(row)) return 1.0;
    // The list counts its cards from 1 (the panel is row 0), the grid from 0; each card
    // takes 50 ms longer than the one before.
    const int position = form_ == Form::list ? row : row - (header_ ? 1 : 0);
    const qreal duration = 300 + 50 * position;
    const qreal t =
        std::clamp((clock_.elapsed() - shownAt_.value(model_.at(row)->id)) / duration, 0.0, 1.0);
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
}

void UploadCardView::setColumns(int columns) {
    if (columns == columns_) return;
    columns_ = std::max(1, columns);
    applySizes();
}

int UploadCardView::slideWidth() const {
    return viewport()->width() / 4;
}

void UploadCardView::applySizes() {
    // The view packs its items into the viewport less a scroll bar, shown or not (so that
    // the bar's appearing cannot reflow them), and wraps a row that reaches its last pixel.
    const int width = maximumViewportSize().width() - verticalScrollBar()->sizeHint().width() - 1;
    if (width <= 0) return;
    if (form_ == Form::grid) {
        // The gap sits on each cell's right and bottom; the last one hangs into the margin,
        // which is that much narrower on the right.
        const int cellWidth = std::max(80, width / columns_);
        const int cardWidth = cellWidth - kColumnSpacing;
        delegate_->setGap(QSize(kColumnSpacing, kRowSpacing));
        delegate_->setCardSize(QSize(cardWidth, int(cardWidth / kCellRatio)));
        // Laid out by a fixed grid: the view's own packing wraps a row before it is full.
        setGridSize(QSize(cellWidth, delegate_->cardSize().height() + kRowSpacing));
    } else {
        delegate_->setGap(QSize(0, kRowSpacing));
        delegate_->setCardSize(QSize(
            width, UploadCardDelegate::kPosterHeight + UploadCardDelegate::belowPosterHeight()));
        delegate_->setHeaderHeight(header_ ? header_->sizeHint().height() : 0);
        delegate_->setTail(kListTail);
    }
    if (header_) {
        const QSize card = delegate_->cardSize();
        header_->setFixedWidth(card.width());
        if (form_ == Form::grid) header_->setFixedHeight(card.height());
    }
    doItemsLayout();
    viewport()->update();
}

QRect UploadCardView::cardRect(int row) const {
    return delegate_->cardRect(visualRect(model_.index(row)));
}

void UploadCardView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    applySizes();
}

void UploadCardView::setSlide(int row, int offset) {
    const int previous = slideRow_;
    slideRow_ = offset > 0 ? row : -1;
    slide_ = std::clamp(offset, 0, slideWidth());
    if (previous >= 0) update(model_.index(previous));
    if (slideRow_ >= 0) update(model_.index(slideRow_));
}

void UploadCardView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    pressRow_ = index.isValid() && model_.at(index.row()) ? index.row() : -1;
    pressPos_ = event->position().toPoint();
    pressSlide_ = pressRow_ == slideRow_ ? slide_ : 0;
    dragging_ = false;
    QListView::mousePressEvent(event);
}

void UploadCardView::mouseMoveEvent(QMouseEvent* event) {
    if (form_ == Form::list && pressRow_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        const int dx = pressPos_.x() - event->position().toPoint().x();
        if (!dragging_ && std::abs(dx) >= kSlideStart) dragging_ = true;
        if (dragging_) {
            setSlide(pressRow_, pressSlide_ + dx);
            return;
        }
    }
    QListView::mouseMoveEvent(event);
}

void UploadCardView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int row = pressRow_;
    pressRow_ = -1;
    if (dragging_) {
        dragging_ = false;
        // Half the way or more snaps open; less closes.
        setSlide(row, slide_ * 2 >= slideWidth() ? slideWidth() : 0);
        return;
    }
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || row < 0) return;
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.row() != row || !model_.at(row)) return;
    const UploadCardModel card = *model_.at(row);
    if (slideRow_ >= 0) {
        // An open row takes a click on its action; any other click closes it.
        const bool onAction = row == slideRow_ && pos.x() >= cardRect(row).right() - slide_;
        setSlide(-1, 0);
        if (onAction) emit actionTriggered(card, UploadCardAction::remove);
        return;
    }
    if (const auto action = delegate_->actionAt(QRectF(cardRect(row)), QPointF(pos)))
        emit actionTriggered(card, *action);
}
