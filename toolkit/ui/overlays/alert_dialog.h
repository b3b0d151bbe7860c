#pragma once

#include <QWidget>
#include <functional>

#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/text_style.h"

class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace kv {

struct AlertDialogStyle {
    int padding = 24;
    int spacing = 16;
    TextStyle title = TextStyle{kTextFamily, 18, 600, 1.33, 0, {}};
    TextRole body = TextRole::bodyMedium;
};

// Dialog content laid out the standard way: a title, a body, a row of actions at the end.
// Put it in a DialogRoute (showDialog); it paints no background of its own.
class AlertDialog : public QWidget {
    Q_OBJECT
public:
    explicit AlertDialog(const AlertDialogStyle& style = AlertDialogStyle(),
                         QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // A plain-text message as the body.
    void setMessage(const QString& message);
    // Any widget as the body, under the message when both are set.
    void setBody(QWidget* body);
    // Adds a button to the action row; `onPressed` runs on click.
    QPushButton* addAction(const QString& text, ButtonVariant variant,
                           std::function<void()> onPressed);

    [[nodiscard]] QLabel* titleLabel() const { return title_; }
    [[nodiscard]] QLabel* messageLabel() const { return message_; }

private:
    AlertDialogStyle style_;
    QVBoxLayout* layout_;
    QLabel* title_;
    QLabel* message_;
    QHBoxLayout* actions_;
};

}  // namespace kv
