#pragma once

#include <QWidget>

// A loading placeholder of one card row: a title bar 160 by 32 over a strip 220 high of
// placeholder cards 140 wide (a 180-high box and a 16-high bar), as many as the width takes
// by its class: 8 at 1200 or more, 6 from 900, 5 from 600, 3 below. Static grey shapes. The
// home screen stacks four while it loads.
class SkeletonRow : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonRow(QWidget* parent = nullptr);

    [[nodiscard]] static int cardCount(int width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
