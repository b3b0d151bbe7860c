#pragma once

#include <QCoroTask>
#include <QLabel>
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

class AuthStateListener;
class ResponsiveLayout;

// "/signup-screen": creates the account (which also writes the user's document), remembers
// the e-mail, marks onboarding as seen and runs the post-auth flow. Its listener continues a
// user who is already signed in, as the login screen's does.
class SignupScreen : public QWidget {
    Q_OBJECT
public:
    using SignInFunction = std::function<QCoro::Task<std::optional<kv::firebase::AuthUser>>()>;
    enum class ActiveInput { name, email, password };

    explicit SignupScreen(QWidget* parent = nullptr);
    ~SignupScreen() override;

    [[nodiscard]] bool isBusy() const { return busy_; }
    [[nodiscard]] bool passwordHidden() const { return passwordHidden_; }
    [[nodiscard]] std::optional<QString> nameError() const { return nameError_; }
    [[nodiscard]] ActiveInput activeInput() const { return activeInput_; }

    [[nodiscard]] kv::TextField* nameField() const { return nameField_; }
    [[nodiscard]] QLabel* nameErrorLabel() const { return nameErrorLabel_; }
    [[nodiscard]] kv::TextField* emailField() const { return emailField_; }
    [[nodiscard]] kv::TextField* passwordField() const { return passwordField_; }
    [[nodiscard]] kv::Button* signUpButton() const { return signUpButton_; }
    [[nodiscard]] SocialAuthWidget* socialAuth() const { return social_; }
    [[nodiscard]] ResponsiveLayout* layouts() const { return layouts_; }

    // Also keeps the result as the name error, after the current frame, when it changed.
    std::optional<QString> _validateFullName(const QString& text);
    QCoro::Task<> _handleSignup();
    QCoro::Task<> _handleSocialAuth(SignInFunction signIn);
    void onKeyboardKey(const QString& text);
    void onKeyboardBackspace();
    void onKeyboardEnter();

    [[nodiscard]] std::unique_ptr<QWidget> _buildCard(bool isDesktop = false, bool isTV = false,
                                                      bool isTablet = false);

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
    void _onFocusChange(QWidget* now);
    void setBusy(bool busy);
    void setNameError(std::optional<QString> error);
    void togglePasswordHidden();
    [[nodiscard]] std::function<void(bool)> busyFunction();
    [[nodiscard]] kv::TextField* activeField() const;
    void startSignup();

    ScreenContext& app_;
    bool passwordHidden_ = true;
    bool busy_ = false;
    std::optional<QString> nameError_;
    ActiveInput activeInput_ = ActiveInput::name;
    QString nameText_;
    QString emailText_;
    QString passwordText_;

    ResponsiveLayout* layouts_ = nullptr;
    QPointer<kv::Form> form_;
    QPointer<kv::TextField> nameField_;
    QPointer<QLabel> nameErrorLabel_;
    QPointer<QWidget> nameBorder_;
    QPointer<kv::TextField> emailField_;
    QPointer<kv::TextField> passwordField_;
    QPointer<kv::Button> signUpButton_;
    QPointer<SocialAuthWidget> social_;
    QPointer<QToolButton> eye_;
    AuthStateListener* listener_ = nullptr;
    QMetaObject::Connection focusConnection_;
};
