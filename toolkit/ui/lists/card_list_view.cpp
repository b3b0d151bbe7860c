/*
 * Sets up a list view for painted cards and turns clicks and Return into one signal,
 * cardActivated. Key, mouse and focus events also decide whether the focus ring shows; that answer
 * travels to the delegate as the dynamic property kvFocusRing, read while the focused cell is
 * painted.
 */
#include "toolkit/ui/lists/card_list_view.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "toolkit/ui/controls/keyboard_focus.h"

namespace kv {

CardListView::CardListView(QWidget* parent) : QListView(parent) {
    setViewMode(QListView::ListMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    // Lets the view measure one item and use its size for the rest, so the cards must all be
    // equally large.
    setUniformItemSizes(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events arrive only while a button is held, and setHovered() would
    // miss plain pointer movement.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    setFocusRing(false);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit cardActivated(index);
    });
}

void CardListView::keyPressEvent(QKeyEvent* event) {
    setFocusRing(true);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        emit cardActivated(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void CardListView::mousePressEvent(QMouseEvent* event) {
    setFocusRing(false);
    QListView::mousePressEvent(event);
}

void CardListView::mouseMoveEvent(QMouseEvent* event) {
    // The event's position is in viewport coordinates, which indexAt() expects.
    setHovered(indexAt(event->position().toPoint()));
    QListView::mouseMoveEvent(event);
}

void CardListView::leaveEvent(QEvent* event) {
    setHovered({});
    QListView::leaveEvent(event);
}

void CardListView::focusInEvent(QFocusEvent* event) {
    setFocusRing(isKeyboardFocus(event->reason()));
    QListView::focusInEvent(event);
}

void CardListView::setFocusRing(bool shown) {
    // An unset property also converts to false, so the validity test lets the constructor's first
    // call store a real false. CardDelegate takes a missing property to mean that the ring is
    // shown.
    if (property("kvFocusRing").isValid() && property("kvFocusRing").toBool() == shown) return;
    setProperty("kvFocusRing", shown);
    viewport()->update();
}

void CardListView::setHovered(const QModelIndex& index) {
    if (index == hovered_) return;
    // The old cell is repainted before hovered_ moves on; it may have become invalid if its row
    // was removed.
    if (hovered_.isValid()) viewport()->update(visualRect(hovered_));
    hovered_ = index;
    if (index.isValid()) viewport()->update(visualRect(index));
}

}  // namespace kv
