#pragma once

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/widgets/auth/auth_form_screen.h"

// "/signup-screen": creates the account (which also writes the user's document), remembers
// the e-mail, marks onboarding as seen and runs the post-auth flow. Its listener continues a
// user who is already signed in, as the login screen's does.
class SignupScreen : public AuthFormScreen {
    Q_OBJECT
public:
    enum class ActiveInput { name, email, password };

    explicit SignupScreen(QWidget* parent = nullptr);

    [[nodiscard]] std::optional<QString> nameError() const { return nameError_; }
    [[nodiscard]] ActiveInput activeInput() const { return ActiveInput(activeInput_); }

    [[nodiscard]] kv::TextField* nameField() const { return nameField_; }
    [[nodiscard]] QLabel* nameErrorLabel() const { return nameErrorLabel_; }
    [[nodiscard]] kv::Button* signUpButton() const { return submitButton_; }

    // Also keeps the result as the name error, after the current frame, when it changed.
    std::optional<QString> _validateFullName(const QString& text);
    QCoro::Task<> _handleSignup();

    [[nodiscard]] std::unique_ptr<QWidget> _buildCard(bool isDesktop = false, bool isTV = false,
                                                      bool isTablet = false) override;

private:
    struct InputOptions {
        QString hint{};
        QString icon{};
        Qt::InputMethodHints keyboardType = Qt::ImhNone;
        bool obscure = false;
        QWidget* suffix = nullptr;
        std::function<void(const QString&)> onChanged{};
        bool useBorderError = false;
    };
    kv::TextField* _buildInput(QString& text, const InputOptions& options, bool isTV,
                               kv::TextValidator validator, QWidget* parent);
    void setNameError(std::optional<QString> error);
    QCoro::Task<> submit() override { return _handleSignup(); }
    [[nodiscard]] QList<kv::TextField*> inputs() const override;
    void keyboardEdited(kv::TextField* field) override;
    [[nodiscard]] kv::SnackBar failureBar(const std::optional<QString>& code,
                                          std::exception_ptr failure) const override;

    std::optional<QString> nameError_;
    QString nameText_;

    QPointer<kv::TextField> nameField_;
    QPointer<QLabel> nameErrorLabel_;
    QPointer<QWidget> nameBorder_;
};
