#include "app/widgets/details/section_list_view.h"

#include <QKeyEvent>

SectionListView::SectionListView(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    // Clicks only: a style that also activates on a single click would report a tap twice
    // (and toggle a season twice). The select keys are handled in keyPressEvent.
    connect(this, &QListView::clicked, this,
            [this](const QModelIndex& index) { tap(index.row()); });
}

void SectionListView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Select:
        case Qt::Key_Space:
            tap(currentIndex().row());
            event->accept();
            return;
        default:
            QListView::keyPressEvent(event);
    }
}
