#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// A centred panel for an empty list: an icon in a circle, a title, a message and one button.
class EmptyStateWidget : public QWidget {
    Q_OBJECT
public:
    EmptyStateWidget(const QString& icon, const QString& title, const QString& message,
                     const QString& button, std::function<void()> onButton,
                     QWidget* parent = nullptr);

    [[nodiscard]] QLabel* titleLabel() const { return title_; }
    [[nodiscard]] QLabel* messageLabel() const { return message_; }
    [[nodiscard]] QPushButton* button() const { return button_; }

private:
    QLabel* title_;
    QLabel* message_;
    QPushButton* button_;
};
