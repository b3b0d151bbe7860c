#include "toolkit/ui/lists/card_strip.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "toolkit/ui/controls/keyboard_focus.h"

namespace kv {

CardStrip::CardStrip(QWidget* parent) : QListView(parent) {
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    horizontalScrollBar()->setSingleStep(40);
    setFocusRing(false);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit cardActivated(index);
    });
}

void CardStrip::setStripHeight(int height) {
    setFixedHeight(height);
}

void CardStrip::wheelEvent(QWheelEvent* event) {
    // A plain vertical wheel turn belongs to the page: a strip that took it would trap the
    // page's scrolling under the pointer. Sideways turns, and vertical ones with Shift held,
    // scroll the strip.
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const QPoint turn = pixels.isNull() ? angle : pixels;
    const bool sideways = qAbs(turn.x()) > qAbs(turn.y());
    if (!sideways && !(event->modifiers() & Qt::ShiftModifier)) {
        event->ignore();
        return;
    }
    const int along = sideways ? turn.x() : turn.y();
    const int delta =
        pixels.isNull() ? along * horizontalScrollBar()->singleStep() * 3 / 120 : along;
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    bar->setValue(before - delta);
    // At either end the page around the strip gets the wheel.
    event->setAccepted(bar->value() != before);
}

void CardStrip::keyPressEvent(QKeyEvent* event) {
    setFocusRing(true);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        emit cardActivated(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void CardStrip::mouseMoveEvent(QMouseEvent* event) {
    setHovered(indexAt(event->position().toPoint()));
    QListView::mouseMoveEvent(event);
}

void CardStrip::leaveEvent(QEvent* event) {
    setHovered({});
    QListView::leaveEvent(event);
}

void CardStrip::focusInEvent(QFocusEvent* event) {
    setFocusRing(isKeyboardFocus(event->reason()));
    QListView::focusInEvent(event);
}

void CardStrip::mousePressEvent(QMouseEvent* event) {
    setFocusRing(false);
    QListView::mousePressEvent(event);
}

void CardStrip::setFocusRing(bool shown) {
    if (property("kvFocusRing").toBool() == shown && property("kvFocusRing").isValid()) return;
    setProperty("kvFocusRing", shown);
    viewport()->update();
}

void CardStrip::setHovered(const QModelIndex& index) {
    if (index == hovered_) return;
    if (hovered_.isValid()) viewport()->update(visualRect(hovered_));
    hovered_ = index;
    if (index.isValid()) viewport()->update(visualRect(index));
}

}  // namespace kv
