#pragma once

#include <QToolButton>

// The round button floating over a catalogue grid's bottom-right corner that opens the sort
// sheet, in the theme's primary colour. It lies over the grid, so it is painted again with
// every frame of the grid beneath it (each keystroke of a search, each scroll step): its
// look is painted once per state into the paint cache and copied from there.
class SortButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kSize = 56;

    explicit SortButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
};
