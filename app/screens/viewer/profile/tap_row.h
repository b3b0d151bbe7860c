#pragma once

// A profile row that acts as one button: a pointing cursor, keyboard focus, and its tap on a
// left click released inside it or on Return, Enter or Select.

#include <QWidget>
#include <functional>

class TapRow : public QWidget {
public:
    TapRow(std::function<void()> onTap, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onTap_;
};
