#pragma once

#include <QListView>
#include <QPersistentModelIndex>

namespace kv {

// The base of views whose cells are painted cards (strips, grids): static cells of one size
// scrolled by the pixel, no selection or editing, no frame and no background of their own.
// A click on a card or Return on the current card emits cardActivated; the card under the
// pointer paints as hovered; the current card shows the focus ring only while the focus came
// from the keyboard.
class CardListView : public QListView {
    Q_OBJECT
public:
    explicit CardListView(QWidget* parent = nullptr);

    [[nodiscard]] QModelIndex hoveredIndex() const { return hovered_; }

signals:
    void cardActivated(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Whether the current card shows the focus ring (read by CardDelegate).
    void setFocusRing(bool shown);

private:
    void setHovered(const QModelIndex& index);

    QPersistentModelIndex hovered_;
};

}  // namespace kv
