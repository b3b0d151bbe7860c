/*
 * Shows pages side by side and slides between them by key, call or drag. Everything visible
 * follows from position_, a fractional page index that layoutPages turns into geometry; the
 * animation and the drag both feed it through setPosition. current_ is the settled or target page
 * and changes separately, through setCurrent. Mouse events reach the drag methods either directly
 * or through the filter installed on each page.
 */
#include "toolkit/ui/controls/page_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

namespace kv {

namespace {
// Share of a page's width that a drag must pass for the page to turn.
constexpr qreal kTurnShare = 0.2;
constexpr qreal kFlingVelocity = 600;  // px/s
// Movement up to this many pixels still counts as a click.
constexpr int kDragSlop = 8;
}  // namespace

PageView::PageView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setPosition(value.toReal()); });
}

void PageView::addPage(QWidget* page) {
    page->setParent(this);
    // The filter sees mouse events delivered to the page itself; those a child widget accepts do
    // not start a drag.
    page->installEventFilter(this);
    pages_.append(page);
    page->show();
    layoutPages();
}

QWidget* PageView::page(int index) const {
    return index >= 0 && index < pages_.size() ? pages_.at(index).data() : nullptr;
}

void PageView::jumpToPage(int index) {
    if (pages_.isEmpty()) return;
    index = std::clamp(index, 0, count() - 1);
    animation_.stop();
    setPosition(index);
    setCurrent(index);
}

void PageView::animateToPage(int index, std::chrono::milliseconds duration) {
    if (pages_.isEmpty()) return;
    index = std::clamp(index, 0, count() - 1);
    if (duration.count() <= 0) {
        jumpToPage(index);
        return;
    }
    animation_.stop();
    animation_.setDuration(int(duration.count()));
    animation_.setStartValue(position_);
    animation_.setEndValue(qreal(index));
    // The target becomes current before the slide begins, so pressing Right twice quickly from
    // page 0 leads to page 2.
    setCurrent(index);
    animation_.start();
}

void PageView::nextPage() {
    animateToPage(current_ + 1);
}
void PageView::previousPage() {
    animateToPage(current_ - 1);
}

void PageView::setCurrent(int index) {
    if (index == current_) return;
    current_ = index;
    emit currentIndexChanged(index);
}

void PageView::setPosition(qreal position) {
    position_ = position;
    layoutPages();
}

void PageView::layoutPages() {
    const int w = width();
    for (int i = 0; i < pages_.size(); ++i) {
        QWidget* p = pages_.at(i);
        // A null entry keeps its slot, so the pages after it stay at their own index.
        if (!p) continue;
        // At position 0.25 and a width of 400, page 0 lies at -100 and page 1 at 300.
        const int x = int(std::lround((i - position_) * w));
        p->setGeometry(x, 0, w, height());
        // Pages off screen stay hidden, so they take no focus and paint nothing.
        p->setVisible(x > -w && x < w);
    }
}

void PageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPages();
}

void PageView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Right) {
        nextPage();
    } else if (event->key() == Qt::Key_Left) {
        previousPage();
    } else {
        QWidget::keyPressEvent(event);
    }
}

// Takes global coordinates because the pages move under the pointer while dragged, which would
// distort positions local to a page.
void PageView::beginDrag(const QPointF& global) {
    pressed_ = true;
    dragging_ = false;
    pressX_ = lastX_ = global.x();
    velocity_ = 0;
    animation_.stop();
    // The press may have interrupted a slide, so this can be fractional; endDrag rounds it to find
    // the page to count from.
    pressPosition_ = position_;
    lastMove_.start();
}

bool PageView::moveDrag(const QPointF& global) {
    if (!pressed_ || width() <= 0) return false;
    const qreal dx = global.x() - pressX_;
    if (!dragging_ && std::abs(dx) > kDragSlop) dragging_ = true;
    if (!dragging_) return false;
    // At least 1 ms, since two moves within the same millisecond would otherwise divide by zero.
    const qint64 ms = std::max<qint64>(1, lastMove_.restart());
    velocity_ = (global.x() - lastX_) * 1000.0 / double(ms);
    lastX_ = global.x();
    // Dragging left raises the position: from page 1, -100 px at a width of 400 gives 1.25. The
    // clamp stops the drag at the first and last page.
    setPosition(std::clamp(pressPosition_ - dx / width(), 0.0, qreal(std::max(0, count() - 1))));
    return true;
}

void PageView::endDrag() {
    const bool wasDragging = dragging_;
    pressed_ = dragging_ = false;
    if (!wasDragging) return;
    const qreal moved = position_ - pressPosition_;
    int target = int(std::lround(pressPosition_));
    // Velocity has the opposite sign to the position, as a leftward fling means the next page.
    // Distance moved from 1 to 1.25 turns to page 2, while a slow drag to 1.1 slides back to 1.
    // animateToPage clamps a target beyond either end.
    if (moved > kTurnShare || velocity_ < -kFlingVelocity) {
        target += 1;
    } else if (moved < -kTurnShare || velocity_ > kFlingVelocity) {
        target -= 1;
    }
    animateToPage(target, std::chrono::milliseconds(250));
}

bool PageView::eventFilter(QObject* watched, QEvent* event) {
    if (pages_.contains(qobject_cast<QWidget*>(watched))) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton) beginDrag(mouse->globalPosition());
                break;
            }
            case QEvent::MouseMove:
                if (moveDrag(static_cast<QMouseEvent*>(event)->globalPosition())) return true;
                break;
            case QEvent::MouseButtonRelease: {
                // Read before endDrag clears it. The release that ends a drag is consumed here,
                // while a plain click's release goes on to the page.
                const bool wasDragging = dragging_;
                endDrag();
                if (wasDragging) return true;
                break;
            }
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) beginDrag(event->globalPosition());
}

void PageView::mouseMoveEvent(QMouseEvent* event) {
    moveDrag(event->globalPosition());
}

void PageView::mouseReleaseEvent(QMouseEvent*) {
    endDrag();
}

}  // namespace kv
