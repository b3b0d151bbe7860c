#include "app/screens/app/sign_up/signup_screen.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/layout/responsive_layout.h"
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
#include "app/widgets/tv_focus_wrapper.h"
#include "app/widgets/tv_virtual_keyboard.h"
#include "platform/async/async.h"
#include "platform/firebase/core/firebase_exception.h"
#include "platform/log/log.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/form.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::firebase::AuthUser;

namespace {

std::optional<QString> authCode(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const kv::firebase::AuthException& e) {
        return e.code();
    } catch (...) {
        return std::nullopt;
    }
}

// The thin error-coloured border of the name input while it has an error; it lies over the
// input's box and lets every click through.
class ErrorBorder : public QWidget {
public:
    explicit ErrorBorder(QWidget* box) : QWidget(box) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        box->installEventFilter(this);
        setGeometry(box->rect());
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kv::currentTheme().color(kv::ColorRole::error), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

}  // namespace

SignupScreen::SignupScreen(QWidget* parent) : QWidget(parent), app_(ScreenContext::current()) {
    setObjectName(QStringLiteral("signupScreen"));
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
        .mobileBannerShare = 2.0 / 8.0});
    layouts_ = responsive.get();
    layout->addWidget(responsive.release());

    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget*, QWidget* now) { _onFocusChange(now); });
    listener_ = new AuthStateListener(
        this, app_.authentication(), [this] { return busy_; },
        [this](const AuthUser& user) {
            kv::detach(QStringLiteral("post-auth flow"),
                       AuthHelper::performPostAuthFlow(QPointer<QWidget>(this), user,
                                                       busyFunction(), false, app_));
        });
}

SignupScreen::~SignupScreen() {
    disconnect(focusConnection_);
}

kv::TextField* SignupScreen::_buildInput(QString& text, const InputOptions& options, bool isTV,
                                         kv::TextValidator validator, QWidget* parent) {
    auto* field = new kv::TextField(kv::TextFieldStyle(), parent);
    field->setHint(options.hint);
    field->setLeadingIcon(options.icon);
    field->setInputHints(options.keyboardType);
    field->setTextInputAction(kv::TextInputAction::next);
    field->setObscured(options.obscure);
    if (options.suffix) field->setTrailingWidget(options.suffix);
    // An input that shows its error on its border has no error line of its own.
    if (!options.useBorderError) field->setValidator(std::move(validator));
    field->setText(text);
    field->setReadOnly(isTV);
    connect(field, &kv::TextField::textChanged, this, [&text](const QString& now) { text = now; });
    if (options.onChanged) connect(field, &kv::TextField::textEdited, this, options.onChanged);
    return field;
}

std::unique_ptr<QWidget> SignupScreen::_buildCard(bool isDesktop, bool isTV, bool isTablet) {
    const AuthCardParts::Sizes sizes{.large = isTablet || isTV};
    auto card = std::make_unique<QWidget>();
    card->setObjectName(QStringLiteral("signupCard"));
    auto* column = new QVBoxLayout(card.get());
    const int pad = sizes.padding();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(sizes.gap());
    column->addWidget(AuthCardParts::heading(
                          QStringLiteral("Create Account"),
                          QStringLiteral("Join Korvane and start exploring premium content"), sizes)
                          .release());
    form_ = new kv::Form(card.get());

    // The name's error stands above the input as its label, in the error colour.
    auto* nameBox = new QWidget(card.get());
    auto* nameColumn = new QVBoxLayout(nameBox);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(4);
    nameErrorLabel_ = new QLabel(nameBox);
    nameErrorLabel_->setObjectName(QStringLiteral("nameErrorLabel"));
    kv::applyTextStyle(nameErrorLabel_, kv::TextRole::bodySmall);
    kv::setTextColorRole(nameErrorLabel_, kv::ColorRole::error);
    nameColumn->addWidget(nameErrorLabel_);
    nameField_ = _buildInput(
        nameText_,
        {.hint = QStringLiteral("Full Name"),
         .icon = QStringLiteral("person"),
         .keyboardType = Qt::ImhNoPredictiveText,
         .onChanged =
             [this](const QString& now) { setNameError(AuthValidators::validateFullName(now)); },
         .useBorderError = true},
        isTV, {}, nameBox);
    nameField_->setObjectName(QStringLiteral("signupName"));
    nameBorder_ = new ErrorBorder(nameField_->lineEdit()->parentWidget());
    nameColumn->addWidget(nameField_);
    column->addWidget(nameBox);
    setNameError(nameError_);

    emailField_ = _buildInput(emailText_,
                              {.hint = QStringLiteral("Email"),
                               .icon = QStringLiteral("email"),
                               .keyboardType = Qt::ImhEmailCharactersOnly},
                              isTV, &AuthValidators::validateEmail, card.get());
    emailField_->setObjectName(QStringLiteral("signupEmail"));
    form_->addField(emailField_);
    column->addWidget(emailField_);

    auto eye = AuthCardParts::eyeButton(passwordHidden_);
    eye_ = eye.get();
    connect(eye_, &QToolButton::clicked, this, [this] { togglePasswordHidden(); });
    passwordField_ = _buildInput(passwordText_,
                                 {.hint = QStringLiteral("Password"),
                                  .icon = QStringLiteral("lock"),
                                  .obscure = passwordHidden_,
                                  .suffix = eye.release()},
                                 isTV, &AuthValidators::validateSignupPassword, card.get());
    passwordField_->setObjectName(QStringLiteral("signupPassword"));
    form_->addField(passwordField_);
    column->addWidget(passwordField_);

    connect(nameField_, &kv::TextField::submitted, this, [this] {
        if (emailField_) emailField_->lineEdit()->setFocus(Qt::TabFocusReason);
    });
    connect(emailField_, &kv::TextField::submitted, this, [this] {
        if (passwordField_) passwordField_->lineEdit()->setFocus(Qt::TabFocusReason);
    });
    connect(passwordField_, &kv::TextField::submitted, this, [this] { startSignup(); });

    auto signUp =
        std::make_unique<kv::Button>(QStringLiteral("Sign Up"), kv::ButtonVariant::filled);
    signUp->setObjectName(QStringLiteral("signUpButton"));
    signUpButton_ = signUp.get();
    connect(signUpButton_, &QPushButton::clicked, this, [this] { startSignup(); });
    column->addWidget(
        AuthCardParts::wrap(AuthCardParts::fixedHeight(std::move(signUp), sizes.large ? 56 : 48),
                            [this] { startSignup(); })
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

    column->addWidget(AuthCardParts::linkRow(
                          QStringLiteral("Already have an account? "), QStringLiteral("Sign In"),
                          [this] {
                              if (auto* nav = kv::Navigator::of(this))
                                  kv::detach(QStringLiteral("login route"),
                                             nav->pushNamed(QStringLiteral("/login-screen")));
                          })
                          .release());
    if (!isDesktop && !isTV) column->addStretch(1);
    setBusy(busy_);
    return card;
}

std::optional<QString> SignupScreen::_validateFullName(const QString& text) {
    std::optional<QString> result = AuthValidators::validateFullName(text);
    QTimer::singleShot(0, this, [this, result] {
        if (result != nameError_) setNameError(result);
    });
    return result;
}

void SignupScreen::setNameError(std::optional<QString> error) {
    nameError_ = std::move(error);
    if (nameErrorLabel_) {
        nameErrorLabel_->setText(nameError_.value_or(QString()));
        nameErrorLabel_->setVisible(nameError_.has_value());
    }
    if (nameBorder_) nameBorder_->setVisible(nameError_.has_value());
}

void SignupScreen::_onFocusChange(QWidget* now) {
    if (!now) return;
    if (nameField_ && now == nameField_->lineEdit()) {
        activeInput_ = ActiveInput::name;
    } else if (emailField_ && now == emailField_->lineEdit()) {
        activeInput_ = ActiveInput::email;
    } else if (passwordField_ && now == passwordField_->lineEdit()) {
        activeInput_ = ActiveInput::password;
    }
}

kv::TextField* SignupScreen::activeField() const {
    switch (activeInput_) {
        case ActiveInput::name:
            return nameField_;
        case ActiveInput::email:
            return emailField_;
        case ActiveInput::password:
            return passwordField_;
    }
    return nullptr;
}

void SignupScreen::onKeyboardKey(const QString& text) {
    if (kv::TextField* field = activeField()) {
        AuthTextEditing::apply(
            *field->lineEdit(),
            AuthTextEditing::typeText(AuthTextEditing::stateOf(*field->lineEdit()), text));
        if (field == nameField_) setNameError(AuthValidators::validateFullName(field->text()));
    }
}

void SignupScreen::onKeyboardBackspace() {
    if (kv::TextField* field = activeField()) {
        AuthTextEditing::apply(
            *field->lineEdit(),
            AuthTextEditing::backspace(AuthTextEditing::stateOf(*field->lineEdit())));
        if (field == nameField_) setNameError(AuthValidators::validateFullName(field->text()));
    }
}

void SignupScreen::onKeyboardEnter() {
    startSignup();
}

void SignupScreen::setBusy(bool busy) {
    busy_ = busy;
    if (signUpButton_) {
        signUpButton_->setBusy(busy);
        signUpButton_->setEnabled(!busy);
    }
    if (social_) social_->setLoading(busy);
}

void SignupScreen::togglePasswordHidden() {
    passwordHidden_ = !passwordHidden_;
    if (passwordField_) passwordField_->setObscured(passwordHidden_);
    if (eye_) AuthCardParts::setEyeIcon(eye_, passwordHidden_);
}

std::function<void(bool)> SignupScreen::busyFunction() {
    return [self = QPointer<SignupScreen>(this)](bool busy) {
        if (self && kv::Mounted::isMounted(self)) self->setBusy(busy);
    };
}

void SignupScreen::startSignup() {
    if (busy_) return;
    kv::detach(QStringLiteral("sign-up"), _handleSignup());
}

QCoro::Task<> SignupScreen::_handleSignup() {
    if (busy_) co_return;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    const bool nameValid = !_validateFullName(nameText_).has_value();
    const bool othersValid = form_ && form_->validate();
    if (!nameValid || !othersValid) co_return;
    const AuthFlowGuard::SignIn signingIn;
    setBusy(true);
    kv::Mounted mounted(this);
    const QString name = nameText_.trimmed();
    const QString email = emailText_.trimmed();
    const QString password = passwordText_.trimmed();
    std::exception_ptr failure;
    try {
        auto request = app_.firebase().signUpWithEmail(name, email, password);
        const std::optional<AuthUser> user = co_await std::move(request);
        if (user) {
            if (!mounted) co_return;
            auto persist = AuthPreferences::_persistRememberedEmail(&app_.prefs(), email);
            auto mark = AuthPreferences::_markOnboardingComplete(&app_.prefs());
            auto flow = AuthHelper::performPostAuthFlow(QPointer<QWidget>(this), *user,
                                                        busyFunction(), true, app_);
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
                    AuthSnackBars::dismissible(AuthErrorMessages::signupErrorMessage(*code), true),
                    this);
            }
        } else {
            AuthSnackBars::show(this, AuthSnackBars::error(QStringLiteral("Signup failed: ") +
                                                           kv::describeException(failure)));
        }
    }
    if (mounted) setBusy(false);
}

QCoro::Task<> SignupScreen::_handleSocialAuth(SignInFunction signIn) {
    if (busy_) co_return;
    auto run = AuthHelper::runSocialSignIn(
        QPointer<QWidget>(this), std::move(signIn), busyFunction(), true, app_,
        QStringLiteral("Social Auth Error"), QStringLiteral("Social auth failed"));
    co_await std::move(run);
}
