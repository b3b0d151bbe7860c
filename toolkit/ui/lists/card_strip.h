#pragma once

#include <QListView>
#include <QPersistentModelIndex>

namespace kv {

// A horizontal strip of painted cards: one row, no wrapping, scrolled by the pixel, the
// mouse wheel scrolling it sideways, at a fixed height. A click on a card or Return on the
// current card emits cardActivated; the card under the pointer paints as hovered. The
// current card shows the focus ring only while the focus came from the keyboard.
class CardStrip : public QListView {
    Q_OBJECT
public:
    explicit CardStrip(QWidget* parent = nullptr);

    // The strip's height; its cards are laid out from the top.
    void setStripHeight(int height);
    [[nodiscard]] QModelIndex hoveredIndex() const { return hovered_; }

signals:
    void cardActivated(const QModelIndex& index);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setHovered(const QModelIndex& index);
    void setFocusRing(bool shown);

    QPersistentModelIndex hovered_;
};

}  // namespace kv
