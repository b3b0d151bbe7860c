#pragma once

// The player's seek slider as a mouse uses it: a press anywhere on the bar puts the handle
// there and holds it, a drag moves it (previewed), and the release asks for one seek to where
// it was let go. The wheel is left to the page.

#include <QSlider>

class PlayerSeekBar : public QSlider {
    Q_OBJECT
public:
    explicit PlayerSeekBar(QWidget* parent = nullptr);

    // The value under x, in the bar's coordinates.
    [[nodiscard]] int valueAt(int x) const;

signals:
    // While held, each new position.
    void previewed(int value);
    // Let go at `value`.
    void seekRequested(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
