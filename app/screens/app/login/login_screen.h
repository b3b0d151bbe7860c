#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/core/screen_context.h"
#include "app/widgets/auth/social_auth_widget.h"
#include "platform/firebase/auth/auth_user.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/form.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/controls/toggle_switch.h"

class AuthStateListener;
class ResponsiveLayout;

// "/login-screen": e-mail sign-in, the Google button, the reset dialog, the remembered
// e-mail, and a listener that continues a user who is already signed in. Every successful
// sign-in runs AuthHelper::performPostAuthFlow, which replaces the whole route stack by the
// role gate (so the screen is usually deleted while its handler still waits).
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    using SignInFunction = std::function<QCoro::Task<std::optional<kv::firebase::AuthUser>>()>;
    enum class ActiveInput { email, password };

    explicit LoginScreen(QWidget* parent = nullptr);
    ~LoginScreen() override;

    [[nodiscard]] bool isBusy() const { return busy_; }
    [[nodiscard]] bool rememberMe() const { return rememberMe_; }
    [[nodiscard]] bool passwordHidden() const { return passwordHidden_; }
    [[nodiscard]] ActiveInput activeInput() const { return activeInput_; }

    // The widgets of the card now shown (rebuilt when the layout changes).
    [[nodiscard]] kv::TextField* emailField() const { return emailField_; }
    [[nodiscard]] kv::TextField* passwordField() const { return passwordField_; }
    [[nodiscard]] kv::ToggleSwitch* rememberSwitch() const { return rememberSwitch_; }
    [[nodiscard]] kv::Button* signInButton() const { return signInButton_; }
    [[nodiscard]] SocialAuthWidget* socialAuth() const { return social_; }
    [[nodiscard]] QToolButton* eyeButton() const { return eye_; }
    [[nodiscard]] ResponsiveLayout* layouts() const { return layouts_; }

    QCoro::Task<> _handleLogin();
    QCoro::Task<> _handleSocialAuth(SignInFunction signIn);
    void _handleForgotPassword();
    // The on-screen keyboard's three callbacks, applied to the active input.
    void onKeyboardKey(const QString& text);
    void onKeyboardBackspace();
    void onKeyboardEnter();

    [[nodiscard]] std::unique_ptr<QWidget> _buildCard(bool isDesktop = false, bool isTV = false,
                                                      bool isTablet = false);

private:
    QCoro::Task<> _loadSavedEmail();
    void _onFocusChange(QWidget* now);
    void setBusy(bool busy);
    void setRememberMe(bool on);
    void togglePasswordHidden();
    [[nodiscard]] std::function<void(bool)> busyFunction();
    [[nodiscard]] kv::TextField* activeField() const;
    void startLogin();

    ScreenContext& app_;
    bool passwordHidden_ = true;
    bool rememberMe_ = true;
    bool busy_ = false;
    ActiveInput activeInput_ = ActiveInput::email;
    // The inputs' text lives here, so it survives a change of layout.
    QString emailText_;
    QString passwordText_;

    ResponsiveLayout* layouts_ = nullptr;
    QPointer<kv::Form> form_;
    QPointer<kv::TextField> emailField_;
    QPointer<kv::TextField> passwordField_;
    QPointer<kv::ToggleSwitch> rememberSwitch_;
    QPointer<kv::Button> signInButton_;
    QPointer<SocialAuthWidget> social_;
    QPointer<QToolButton> eye_;
    AuthStateListener* listener_ = nullptr;
    QMetaObject::Connection focusConnection_;
};
