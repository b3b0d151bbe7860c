#pragma once

#include <QCoroTask>
#include <QWidget>

#include "app/core/screen_context.h"

namespace kv {
class Button;
class Form;
class Messenger;
class TextField;
}  // namespace kv
class QPushButton;

// "Reset Password": one e-mail input, "Cancel" and "Send Link". Shown with kv::showDialog;
// it closes itself after the link was sent and reports the result in a snack bar.
class ForgotPasswordDialog : public QWidget {
    Q_OBJECT
public:
    explicit ForgotPasswordDialog(QWidget* parent = nullptr);

    [[nodiscard]] kv::TextField* emailField() const { return email_; }
    [[nodiscard]] kv::Button* sendButton() const { return send_; }
    [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
    [[nodiscard]] bool isSending() const { return sending_; }

    QCoro::Task<> _submit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Through the messenger taken before the dialog closed.
    static void _showSuccessSnackbar(kv::Messenger* messenger);
    void setSending(bool sending);

    kv::Form* form_;
    kv::TextField* email_;
    QPushButton* cancel_;
    kv::Button* send_;
    ScreenContext& app_;
    bool sending_ = false;
    bool focused_ = false;
};
