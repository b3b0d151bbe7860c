#include "app/screens/app/login/login_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/layout/responsive_layout.h"
#include "app/screens/app/login/forgot_password_dialog.h"
#include "app/services/firebase_service.h"
#include "app/utils/auth/auth_error_messages.h"
#include "app/utils/auth/auth_flow_guard.h"
#include "app/utils/auth/auth_preferences.h"
#include "app/utils/auth/auth_state_listener.h"
#include "app/utils/auth/auth_validators.h"
#include "app/widgets/auth/auth_card_parts.h"
#include "app/widgets/auth/auth_helper.h"
#include "app/widgets/auth/auth_layouts.h"
#include "app/widgets/auth/auth_snack_bars.h"
#include "app/widgets/auth/auth_text_editing.h"
#include "app/widgets/auth/social_auth_widget.h"
#include "app/widgets/auth/wrapping_row.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "app/widgets/tv_virtual_keyboard.h"
#include "platform/async/async.h"
#include "platform/firebase/core/firebase_exception.h"
#include "platform/log/log.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/form.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/controls/toggle_switch.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/style_sheet.h"

using kv::firebase::AuthUser;

namespace {

// The code of an authentication error, or nullopt for any other error.
std::optional<QString> authCode(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const kv::firebase::AuthException& e) {
        return e.code();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent), app_(ScreenContext::current()) {
    setObjectName(QStringLiteral("loginScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto responsive = AuthLayouts::responsive(AuthLayouts::Parts{
        .card = [this](bool isDesktop, bool isTV,
                       bool isTablet) { return _buildCard(isDesktop, isTV, isTablet); },
        .keyboard =
            [this] {
                return std::make_unique<TVVirtualKeyboard>(TVVirtualKeyboard::Callbacks{
                    .onKey = [this](const QString& text) { onKeyboardKey(text); },
                    .onBackspace = [this] { onKeyboardBackspace(); },
                    .onEnter = [this] { onKeyboardEnter(); }});
            },
        .mobileBannerShare = 2.0 / 7.0});
    layouts_ = responsive.get();
    layout->addWidget(responsive.release());

    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget*, QWidget* now) { _onFocusChange(now); });
    kv::detach(QStringLiteral("saved e-mail"), _loadSavedEmail());
    listener_ = new AuthStateListener(
        this, app_.authentication(), [this] { return busy_; },
        [this](const AuthUser& user) {
            kv::detach(QStringLiteral("post-auth flow"),
                       AuthHelper::performPostAuthFlow(QPointer<QWidget>(this), user,
                                                       busyFunction(), false, app_));
        });
}

LoginScreen::~LoginScreen() {
    disconnect(focusConnection_);
}

std::unique_ptr<QWidget> LoginScreen::_buildCard(bool isDesktop, bool isTV, bool isTablet) {
    const AuthCardParts::Sizes sizes{.large = isTablet || isTV};
    auto card = std::make_unique<QWidget>();
    card->setObjectName(QStringLiteral("loginCard"));
    auto* column = new QVBoxLayout(card.get());
    const int pad = sizes.padding();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(sizes.gap());
    column->addWidget(
        AuthCardParts::heading(
            QStringLiteral("Welcome Back"),
            QStringLiteral("Sign in to access premium DJ movies, series, and collections"), sizes)
            .release());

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
    eye_ = eye.get();
    connect(eye_, &QToolButton::clicked, this, [this] { togglePasswordHidden(); });
    passwordField_->setTrailingWidget(eye.release());
    connect(passwordField_, &kv::TextField::textChanged, this,
            [this](const QString& text) { passwordText_ = text; });
    connect(passwordField_, &kv::TextField::submitted, this, [this] { startLogin(); });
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
    connect(forgot.get(), &QPushButton::clicked, this, [this] { _handleForgotPassword(); });
    column->addWidget(new WrappingRow(
        remember,
        AuthCardParts::wrap(std::move(forgot), [this] { _handleForgotPassword(); }).release(),
        false, 8, card.get()));

    auto signIn =
        std::make_unique<kv::Button>(QStringLiteral("Sign In"), kv::ButtonVariant::filled);
    signIn->setObjectName(QStringLiteral("signInButton"));
    signInButton_ = signIn.get();
    connect(signInButton_, &QPushButton::clicked, this, [this] { startLogin(); });
    column->addWidget(
        AuthCardParts::wrap(AuthCardParts::fixedHeight(std::move(signIn), sizes.large ? 56 : 48),
                            [this] { startLogin(); })
            .release());

    column->addWidget(AuthCardParts::orDivider().release());

    auto* social = new SocialAuthWidget(
        [this] {
            kv::detach(QStringLiteral("Google sign-in"),
                       _handleSocialAuth(
                           [firebase = &app_.firebase()] { return firebase->signInWithGoogle(); }));
        },
        busy_, card.get());
    social_ = social;
    column->addWidget(social);

    column->addWidget(
        AuthCardParts::linkRow(QStringLiteral("Don't have an account? "), QStringLiteral("Sign Up"),
                               [this] {
                                   if (auto* nav = kv::Navigator::of(this))
                                       kv::detach(QStringLiteral("sign-up route"),
                                                  nav->pushNamed(QStringLiteral("/signup-screen")));
                               })
            .release());
    if (!isDesktop && !isTV) column->addStretch(1);
    setBusy(busy_);
    return card;
}

QCoro::Task<> LoginScreen::_loadSavedEmail() {
    QPointer<LoginScreen> self(this);
    auto loading = AuthPreferences::_loadSavedEmail(&app_.prefs());
    const std::optional<QString> saved = co_await std::move(loading);
    if (!self || !saved) co_return;
    emailText_ = *saved;
    if (emailField_) emailField_->setText(*saved);
    setRememberMe(true);
}

void LoginScreen::_onFocusChange(QWidget* now) {
    if (!now) return;
    if (emailField_ && now == emailField_->lineEdit()) {
        activeInput_ = ActiveInput::email;
    } else if (passwordField_ && now == passwordField_->lineEdit()) {
        activeInput_ = ActiveInput::password;
    }
}

kv::TextField* LoginScreen::activeField() const {
    return activeInput_ == ActiveInput::email ? emailField_.data() : passwordField_.data();
}

void LoginScreen::onKeyboardKey(const QString& text) {
    if (kv::TextField* field = activeField()) {
        AuthTextEditing::apply(
            *field->lineEdit(),
            AuthTextEditing::typeText(AuthTextEditing::stateOf(*field->lineEdit()), text));
    }
}

void LoginScreen::onKeyboardBackspace() {
    if (kv::TextField* field = activeField()) {
        AuthTextEditing::apply(
            *field->lineEdit(),
            AuthTextEditing::backspace(AuthTextEditing::stateOf(*field->lineEdit())));
    }
}

void LoginScreen::onKeyboardEnter() {
    startLogin();
}

void LoginScreen::setBusy(bool busy) {
    busy_ = busy;
    if (signInButton_) {
        signInButton_->setBusy(busy);
        signInButton_->setEnabled(!busy);
    }
    if (social_) social_->setLoading(busy);
}

void LoginScreen::setRememberMe(bool on) {
    rememberMe_ = on;
    if (rememberSwitch_ && rememberSwitch_->isChecked() != on) rememberSwitch_->setChecked(on);
}

void LoginScreen::togglePasswordHidden() {
    passwordHidden_ = !passwordHidden_;
    if (passwordField_) passwordField_->setObscured(passwordHidden_);
    if (eye_) AuthCardParts::setEyeIcon(eye_, passwordHidden_);
}

std::function<void(bool)> LoginScreen::busyFunction() {
    return [self = QPointer<LoginScreen>(this)](bool busy) {
        if (self && kv::Mounted::isMounted(self)) self->setBusy(busy);
    };
}

void LoginScreen::startLogin() {
    if (busy_) return;
    kv::detach(QStringLiteral("sign-in"), _handleLogin());
}

void LoginScreen::_handleForgotPassword() {
    kv::detach(QStringLiteral("reset dialog"),
               kv::showDialog(this, [](const kv::RouteSettings&) -> std::unique_ptr<QWidget> {
                   return std::make_unique<ForgotPasswordDialog>();
               }));
}

QCoro::Task<> LoginScreen::_handleLogin() {
    if (busy_) co_return;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    if (!form_ || !form_->validate()) co_return;
    const AuthFlowGuard::SignIn signingIn;
    setBusy(true);
    kv::Mounted mounted(this);
    const QString email = emailText_.trimmed();
    const QString password = passwordText_.trimmed();
    const bool remember = rememberMe_;
    std::exception_ptr failure;
    try {
        auto request = app_.firebase().signInWithEmail(email, password);
        const std::optional<AuthUser> user = co_await std::move(request);
        if (user) {
            if (!mounted) co_return;
            auto persist = AuthPreferences::_persistRememberedEmail(
                &app_.prefs(), remember ? std::optional<QString>(email) : std::nullopt);
            auto mark = AuthPreferences::_markOnboardingComplete(&app_.prefs());
            auto flow = AuthHelper::performPostAuthFlow(QPointer<QWidget>(this), *user,
                                                        busyFunction(), false, app_);
            co_await std::move(persist);
            co_await std::move(mark);
            co_await std::move(flow);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && mounted) {
        if (const std::optional<QString> code = authCode(failure)) {
            if (kv::Messenger* messenger = AuthSnackBars::messengerFor(this)) {
                messenger->clearSnackBars();
                messenger->showSnackBar(
                    AuthSnackBars::dismissible(AuthErrorMessages::_getFriendlyErrorMessage(*code),
                                               false),
                    this);
            }
        } else {
            AuthSnackBars::show(this, AuthSnackBars::dismissible(QStringLiteral("Login failed: ") +
                                                                     kv::describeException(failure),
                                                                 false));
        }
    }
    if (mounted) setBusy(false);
}

QCoro::Task<> LoginScreen::_handleSocialAuth(SignInFunction signIn) {
    if (busy_) co_return;
    auto run = AuthHelper::runSocialSignIn(
        QPointer<QWidget>(this), std::move(signIn), busyFunction(), false, app_,
        QStringLiteral("Social Login Error"), QStringLiteral("Social login failed"));
    co_await std::move(run);
}
