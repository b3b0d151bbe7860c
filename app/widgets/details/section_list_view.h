#pragma once

// The list under a details page's texts (a collection's movies, a series' seasons): painted
// by its delegate on the page's background, as tall as its rows (it never scrolls itself).
// A click, or a select key on the current row, taps that row.

#include <QListView>

class SectionListView : public QListView {
    Q_OBJECT
public:
    // What a tap on row `row` does; a row out of range does nothing.
    virtual void tap(int row) = 0;

protected:
    explicit SectionListView(QWidget* parent);
    void keyPressEvent(QKeyEvent* event) override;
};
