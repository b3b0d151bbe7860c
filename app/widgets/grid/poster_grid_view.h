#pragma once

#include <QPersistentModelIndex>
#include <QTimer>

#include "toolkit/ui/lists/card_list_view.h"

class PosterGridDelegate;

// The scrolling body of a catalogue grid: painted cells in rows that wrap, as many columns
// as the column rule gives for the view's own width (counted on the outer width, so that the
// scroll bar appearing never changes them), cells of the grid aspect; or, in the list form,
// one full-width row per card. A right click or a press held for kLongPressMs emits
// cardLongPressed (and no click).
class PosterGridView : public kv::CardListView {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    explicit PosterGridView(PosterGridDelegate* delegate, QWidget* parent = nullptr);

    void setSixColumnsFrom(int width);
    // The list form: one card a row, `rowHeight` high.
    void setListForm(bool list, int rowHeight = 196);
    [[nodiscard]] bool isListForm() const { return list_; }
    [[nodiscard]] int columns() const { return columns_; }
    [[nodiscard]] PosterGridDelegate* gridDelegate() const { return delegate_; }

    // Lays the cells out for the current width now; `always` false keeps a layout whose cells
    // would not change (done so on every resize).
    void applyWidth(bool always = true);
    // Runs a layout the view has put off (after a new list), so that its scroll range is
    // known at once.
    void layoutNow();

signals:
    void cardLongPressed(const QModelIndex& index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PosterGridDelegate* delegate_;
    int sixFrom_;
    bool list_ = false;
    int listRowHeight_ = 196;
    int columns_ = 2;
    int laidOutWidth_ = -1;
    QPersistentModelIndex pressed_;
    QPoint pressPos_;
    bool longPressFired_ = false;
    QTimer longPress_;
};
