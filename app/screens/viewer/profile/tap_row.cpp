/*
 * Turns mouse and key events of a plain widget into calls of one stored callback, which both
 * handlers run directly, so it must hold a function.
 */
#include "app/screens/viewer/profile/tap_row.h"

#include <QKeyEvent>
#include <QMouseEvent>

TapRow::TapRow(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TapRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
}

void TapRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Select) {
        onTap_();
        return;
    }
    // Other keys keep the default handling.
    QWidget::keyPressEvent(event);
}
