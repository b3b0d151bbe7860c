#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/widgets/auth/auth_form_screen.h"
#include "toolkit/ui/controls/toggle_switch.h"

// "/login-screen": e-mail sign-in, the Google button, the reset dialog, the remembered
// e-mail, and a listener that continues a user who is already signed in. Every successful
// sign-in runs AuthHelper::performPostAuthFlow, which replaces the whole route stack by the
// role gate (so the screen is usually deleted while its handler still waits).
class LoginScreen : public AuthFormScreen {
    Q_OBJECT
public:
    enum class ActiveInput { email, password };

    explicit LoginScreen(QWidget* parent = nullptr);

    [[nodiscard]] bool rememberMe() const { return rememberMe_; }
    [[nodiscard]] ActiveInput activeInput() const { return ActiveInput(activeInput_); }

    [[nodiscard]] kv::ToggleSwitch* rememberSwitch() const { return rememberSwitch_; }
    [[nodiscard]] kv::Button* signInButton() const { return submitButton_; }

    QCoro::Task<> _handleLogin();
    void _handleForgotPassword();

    [[nodiscard]] std::unique_ptr<QWidget> _buildCard(bool isDesktop = false, bool isTV = false,
                                                      bool isTablet = false) override;

private:
    QCoro::Task<> _loadSavedEmail();
    void setRememberMe(bool on);
    QCoro::Task<> submit() override { return _handleLogin(); }
    [[nodiscard]] QList<kv::TextField*> inputs() const override;
    [[nodiscard]] kv::SnackBar failureBar(const std::optional<QString>& code,
                                          std::exception_ptr failure) const override;

    bool rememberMe_ = true;
    QPointer<kv::ToggleSwitch> rememberSwitch_;
};
