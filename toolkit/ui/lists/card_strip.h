#pragma once

#include "toolkit/ui/lists/card_list_view.h"

namespace kv {

// A horizontal strip of painted cards: one row, no wrapping, the mouse wheel scrolling it
// sideways, at a fixed height.
class CardStrip : public CardListView {
    Q_OBJECT
public:
    explicit CardStrip(QWidget* parent = nullptr);

    // The strip's height; its cards are laid out from the top.
    void setStripHeight(int height);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace kv
