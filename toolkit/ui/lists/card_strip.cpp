#include "toolkit/ui/lists/card_strip.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace kv {

CardStrip::CardStrip(QWidget* parent) : CardListView(parent) {
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setSingleStep(40);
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

}  // namespace kv
