#pragma once

#include <QPainter>
#include <QPersistentModelIndex>
#include <QRectF>
#include <QTimer>
#include <functional>
#include <utility>

#include "toolkit/ui/lists/card_list_view.h"

class PosterGridDelegate;

// The scrolling body of a catalogue grid: painted cells in rows that wrap, as many columns
// as the column rule gives for the view's own width (counted on the outer width, so that the
// scroll bar appearing never changes them), cells of the grid aspect; or, in the list form,
// one full-width row per card. A right click, a press held for kLongPressMs, or a click on the
// card's menu mark (setMenuArea) emits cardLongPressed, the card's quick actions (and no
// click).
// Every cell has the same size, so a cell's place follows from its row number alone: a new
// list or more rows cost nothing to lay out, and painting visits only the cells on screen
// (the list view's own layout walks every cell, milliseconds for tens of thousands).
// The design's MovieGridView; the series and collections grids and the search results use it too.
class PosterGridView : public kv::CardListView {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    explicit PosterGridView(PosterGridDelegate* delegate, QWidget* parent = nullptr);

    // Where a card shows its menu mark (a "⋮"), given the card's rect in the viewport.
    using MenuArea = std::function<QRectF(const QRectF& card)>;

    void setSixColumnsFrom(int width);
    // A left press and release inside `area` of one card ask for its quick actions.
    void setMenuArea(MenuArea area) { menuArea_ = std::move(area); }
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

public:
    // As the scroll area's, measured once per look: the catalogue bodies show and hide their
    // grids at every keystroke, and each show has the layouts above ask again (the scroll
    // bars' style-sheet hints are slow to compute).
    QSize minimumSizeHint() const override;

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QSize cellSize() const;
    [[nodiscard]] int rowCount() const;
    // The rows of cells (not of the model) that lie across the viewport, first and last.
    [[nodiscard]] std::pair<int, int> shownLines() const;
    [[nodiscard]] bool inMenuArea(const QModelIndex& index, QPoint point) const;
    void prepareAround(int firstLine, int lastLine, qreal dpr, QPainter::RenderHints hints);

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
    MenuArea menuArea_;
    // The card whose menu mark is held down.
    QPersistentModelIndex menuPressed_;
    mutable QSize minimumSizeHint_;  // invalid until measured
    // The lines shown when those around them were last painted ahead, and the lines (first,
    // past the last) asked for by then.
    std::pair<int, int> shownAt_{-1, -1};
    std::pair<int, int> aheadLines_{-1, -1};
    bool aheadPosted_ = false;
    qreal aheadDpr_ = 1;
    QPainter::RenderHints aheadHints_;
};
