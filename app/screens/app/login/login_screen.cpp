/*
 * Supplies the sign-in parts of the shared authentication form: the card with its inputs, the
 * stored e-mail address, the login call and the failure text. The typed texts, the password's
 * visibility and the remember choice live in the screen, not in the card; the inputs write to them
 * and a newly built card is filled from them. Submitting reads those members after the form has
 * validated the inputs. Loading the address and showing the reset dialog run detached, so neither
 * holds up the screen.
 */
#include "app/screens/app/login/login_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/app/login/forgot_password_dialog.h"
#include "app/services/firebase_service.h"
#include "app/utils/auth/auth_error_messages.h"
#include "app/utils/auth/auth_preferences.h"
#include "app/utils/auth/auth_validators.h"
#include "app/widgets/auth/auth_card_parts.h"
#include "app/widgets/auth/auth_snack_bars.h"
#include "app/widgets/auth/wrapping_row.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/form.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/style_sheet.h"

LoginScreen::LoginScreen(QWidget* parent)
    : AuthFormScreen(Kind{.isSignup = false,
                          .mobileBannerShare = 2.0 / 7.0,
                          .submitLabel = QStringLiteral("sign-in"),
                          .socialLogLabel = QStringLiteral("Social Login Error"),
                          .socialMessagePrefix = QStringLiteral("Social login failed")},
                     parent) {
    setObjectName(QStringLiteral("loginScreen"));
    mountLayouts();
    kv::detach(QStringLiteral("saved e-mail"), _loadSavedEmail());
    listenForSignedInUser();
}

// Builds a card from the screen's current state and points the members for the form, inputs, eye
// button and switch at the new widgets. The tablet flag affects only the sizes, while the desktop
// and TV flags are also passed on to finishCard().
std::unique_ptr<QWidget> LoginScreen::_buildCard(bool isDesktop, bool isTV, bool isTablet) {
    const AuthCardParts::Sizes sizes{.large = isTablet || isTV};
    auto [card, column] = startCard(
        QStringLiteral("loginCard"), QStringLiteral("Welcome Back"),
        QStringLiteral("Sign in to access premium DJ movies, series, and collections"), sizes);

    form_ = new kv::Form(card.get());
    kv::TextFieldStyle fieldStyle;
    fieldStyle.iconSize = sizes.iconSize();

    emailField_ = new kv::TextField(fieldStyle, card.get());
    emailField_->setObjectName(QStringLiteral("loginEmail"));
    emailField_->setHint(QStringLiteral("Email"));
    emailField_->setLeadingIcon(QStringLiteral("email"));
    emailField_->setInputHints(Qt::ImhEmailCharactersOnly);
    emailField_->setTextInputAction(kv::TextInputAction::next);
    emailField_->setValidator(&AuthValidators::validateEmail);
    // Filled before textChanged is connected, so restoring the text does not write it back to the
    // member.
    emailField_->setText(emailText_);
    connect(emailField_, &kv::TextField::textChanged, this,
            [this](const QString& text) { emailText_ = text; });
    form_->addField(emailField_);
    column->addWidget(emailField_);

    passwordField_ = new kv::TextField(fieldStyle, card.get());
    passwordField_->setObjectName(QStringLiteral("loginPassword"));
    passwordField_->setHint(QStringLiteral("Password"));
    passwordField_->setLeadingIcon(QStringLiteral("lock"));
    passwordField_->setTextInputAction(kv::TextInputAction::done);
    passwordField_->setObscured(passwordHidden_);
    passwordField_->setValidator(&AuthValidators::validateLoginPassword);
    passwordField_->setText(passwordText_);
    auto eye = AuthCardParts::eyeButton(passwordHidden_);
    // The plain pointer has to be taken before release() below, which leaves the unique_ptr empty.
    eye_ = eye.get();
    connect(eye_, &QToolButton::clicked, this, [this] { togglePasswordHidden(); });
    passwordField_->setTrailingWidget(eye.release());
    connect(passwordField_, &kv::TextField::textChanged, this,
            [this](const QString& text) { passwordText_ = text; });
    // Done on the password goes straight to submitting, whereas the e-mail input only moves the
    // focus.
    connect(passwordField_, &kv::TextField::submitted, this, [this] { startSubmit(); });
    form_->addField(passwordField_);
    column->addWidget(passwordField_);
    // "Next" on the e-mail input moves on to the password.
    connect(emailField_, &kv::TextField::submitted, this, [this] {
        if (passwordField_) passwordField_->lineEdit()->setFocus(Qt::TabFocusReason);
    });
    if (isTV) {
        emailField_->setReadOnly(true);
        passwordField_->setReadOnly(true);
    }

    auto* remember = new QWidget(card.get());
    auto* rememberRow = new QHBoxLayout(remember);
    rememberRow->setContentsMargins(0, 0, 0, 0);
    rememberRow->setSpacing(8);
    rememberSwitch_ = new kv::ToggleSwitch(kv::SwitchStyle(), remember);
    rememberSwitch_->setObjectName(QStringLiteral("rememberMe"));
    // Set before toggled is connected, so building a card does not run setRememberMe().
    rememberSwitch_->setChecked(rememberMe_);
    connect(rememberSwitch_, &QAbstractButton::toggled, this,
            [this](bool on) { setRememberMe(on); });
    rememberRow->addWidget(rememberSwitch_);
    auto* rememberLabel = new QLabel(QStringLiteral("Remember me"), remember);
    kv::applyTextStyle(rememberLabel, kv::TextRole::bodyMedium);
    rememberRow->addWidget(rememberLabel);
    auto forgot = std::make_unique<QPushButton>(QStringLiteral("Forgot Password?"));
    forgot->setObjectName(QStringLiteral("forgotPassword"));
    kv::setButtonVariant(forgot.get(), kv::ButtonVariant::text);
    // Connected while the unique_ptr still holds the button; it is moved into wrap() below. The
    // same handler is given to both the button and the wrapper, so a change to one belongs in the
    // other as well.
    connect(forgot.get(), &QPushButton::clicked, this, [this] { _handleForgotPassword(); });
    column->addWidget(new WrappingRow(
        remember,
        AuthCardParts::wrap(std::move(forgot), [this] { _handleForgotPassword(); }).release(),
        false, 8, card.get()));

    // Moving the card hands over its ownership without moving the widget, so the column pointer
    // stays valid.
    return finishCard(std::move(card), column,
                      CardEnd{.submitText = QStringLiteral("Sign In"),
                              .submitName = QStringLiteral("signInButton"),
                              .question = QStringLiteral("Don't have an account? "),
                              .link = QStringLiteral("Sign Up"),
                              .linkLabel = QStringLiteral("sign-up route"),
                              .linkRoute = QStringLiteral("/signup-screen")},
                      sizes, isDesktop, isTV);
}

QCoro::Task<> LoginScreen::_loadSavedEmail() {
    // The screen can be destroyed while the preferences are being read; the pointer then turns
    // null and no member is touched.
    QPointer<LoginScreen> self(this);
    auto loading = AuthPreferences::_loadSavedEmail(&app_.prefs());
    const std::optional<QString> saved = co_await std::move(loading);
    // Without a stored address both the input and the switch stay as they are.
    if (!self || !saved) co_return;
    // Kept in the member as well, so it reaches the input even if the card is built only later.
    emailText_ = *saved;
    if (emailField_) emailField_->setText(*saved);
    // An address is stored only for a user who asked for it, so finding one turns the switch on.
    setRememberMe(true);
}

QList<kv::TextField*> LoginScreen::inputs() const {
    return {emailField_, passwordField_};
}

// Serves both the switch and the code. Called with true while the switch is off, it stores true
// and checks the switch; toggled then calls it again, the states now match and it ends there.
// Without the comparison it would rely on the button to stop the loop. Before a switch exists only
// the member changes, and the next card picks it up.
void LoginScreen::setRememberMe(bool on) {
    rememberMe_ = on;
    if (rememberSwitch_ && rememberSwitch_->isChecked() != on) rememberSwitch_->setChecked(on);
}

void LoginScreen::_handleForgotPassword() {
    kv::detach(QStringLiteral("reset dialog"),
               kv::showDialog(this, [](const kv::RouteSettings&) -> std::unique_ptr<QWidget> {
                   return std::make_unique<ForgotPasswordDialog>();
               }));
}

// Ends without a message of its own if the screen is not ready or an input is invalid.
QCoro::Task<> LoginScreen::_handleLogin() {
    if (!readyToSubmit()) co_return;
    if (!form_ || !form_->validate()) co_return;
    const QString email = emailText_.trimmed();
    const QString password = passwordText_.trimmed();
    // The closure holds its own copies of the address and password, so typing during the request
    // does not change what is sent. The last argument carries the address only with the remember
    // switch on; otherwise it is nullopt.
    auto run = runEmailAuth([firebase = &app_.firebase(), email,
                             password] { return firebase->signInWithEmail(email, password); },
                            rememberMe_ ? std::optional<QString>(email) : std::nullopt);
    co_await std::move(run);
}

kv::SnackBar LoginScreen::failureBar(const std::optional<QString>& code,
                                     std::exception_ptr failure) const {
    // A known error code wins and gets its friendly wording; the exception is described only when
    // there is no code.
    if (code)
        return AuthSnackBars::dismissible(AuthErrorMessages::_getFriendlyErrorMessage(*code),
                                          false);
    return AuthSnackBars::dismissible(
        QStringLiteral("Login failed: ") + kv::describeException(failure), false);
}
