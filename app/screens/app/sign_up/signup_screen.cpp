/*
 * Builds the sign-up card and turns its inputs into an account request, on top of the layouts and
 * the submit flow of AuthFormScreen. The e-mail and the password are checked by form_, while the
 * name stands outside it: its error lives in nameError_, and setNameError shows it on a label and
 * a border. The inputs write their text into members of the screen, from which a newly built card
 * fills its fields again. _handleSignup checks both sides before it sends anything.
 */
#include "app/screens/app/sign_up/signup_screen.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/services/firebase_service.h"
#include "app/utils/auth/auth_error_messages.h"
#include "app/utils/auth/auth_validators.h"
#include "app/widgets/auth/auth_card_parts.h"
#include "app/widgets/auth/auth_snack_bars.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/form.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// The thin error-coloured border of the name input while it has an error; it lies over the
// input's box and lets every click through.
class ErrorBorder : public QWidget {
public:
    // The overlay is in no layout, so it watches the box for resizes and copies its size. The
    // filter returns false, which lets the box handle the event as usual.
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
        // A pen 1 wide is centred on its path, so the inset of 0.5 keeps the whole line inside the
        // widget; without it, half would be cut off at the edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

}  // namespace

SignupScreen::SignupScreen(QWidget* parent)
    : AuthFormScreen(Kind{.isSignup = true,
                          .mobileBannerShare = 2.0 / 8.0,
                          .submitLabel = QStringLiteral("sign-up"),
                          .socialLogLabel = QStringLiteral("Social Auth Error"),
                          .socialMessagePrefix = QStringLiteral("Social auth failed")},
                     parent) {
    setObjectName(QStringLiteral("signupScreen"));
    // Called in this body, where the object is already a SignupScreen: virtual calls made during
    // the base constructor would not reach this class's _buildCard and inputs.
    mountLayouts();
    listenForSignedInUser();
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
    // The lambda keeps a reference to `text`, so callers must pass a string that lives as long as
    // the field, such as a member of the screen; a local one would dangle. It is connected after
    // setText, so filling the field does not write back.
    connect(field, &kv::TextField::textChanged, this, [&text](const QString& now) { text = now; });
    if (options.onChanged) connect(field, &kv::TextField::textEdited, this, options.onChanged);
    return field;
}

std::unique_ptr<QWidget> SignupScreen::_buildCard(bool isDesktop, bool isTV, bool isTablet) {
    const AuthCardParts::Sizes sizes{.large = isTablet || isTV};
    auto [card, column] =
        startCard(QStringLiteral("signupCard"), QStringLiteral("Create Account"),
                  QStringLiteral("Join Korvane and start exploring premium content"), sizes);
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
    // The name gets no validator and is not added to form_, so form_->validate() says nothing
    // about it; _handleSignup has to check it separately.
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
    // Laid over the line edit's parent and not over the whole field, so that the border frames
    // just the input's box.
    nameBorder_ = new ErrorBorder(nameField_->lineEdit()->parentWidget());
    nameColumn->addWidget(nameField_);
    column->addWidget(nameBox);
    // The label and the border are new, so the stored error is put on them again, or both are
    // hidden when there is none. The parameter is taken by value, which makes passing the member
    // itself harmless.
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
    // Taken before release() empties the unique_ptr; the button then goes to the password field as
    // its trailing widget.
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

    // Submitting moves on from name to e-mail to password, and from there starts the sign-up. The
    // handlers read the members when they run, hence the tests for null.
    connect(nameField_, &kv::TextField::submitted, this, [this] {
        if (emailField_) emailField_->lineEdit()->setFocus(Qt::TabFocusReason);
    });
    connect(emailField_, &kv::TextField::submitted, this, [this] {
        if (passwordField_) passwordField_->lineEdit()->setFocus(Qt::TabFocusReason);
    });
    connect(passwordField_, &kv::TextField::submitted, this, [this] { startSubmit(); });

    return finishCard(std::move(card), column,
                      CardEnd{.submitText = QStringLiteral("Sign Up"),
                              .submitName = QStringLiteral("signUpButton"),
                              .question = QStringLiteral("Already have an account? "),
                              .link = QStringLiteral("Sign In"),
                              .linkLabel = QStringLiteral("login route"),
                              .linkRoute = QStringLiteral("/login-screen")},
                      sizes, isDesktop, isTV);
}

// The caller has the verdict at once, while the label and border change only when the event loop
// runs the timer. The comparison is made at that moment, so an unchanged error touches no widget,
// and with `this` as context the call is dropped if the screen is deleted first.
std::optional<QString> SignupScreen::_validateFullName(const QString& text) {
    std::optional<QString> result = AuthValidators::validateFullName(text);
    QTimer::singleShot(0, this, [this, result] {
        if (result != nameError_) setNameError(result);
    });
    return result;
}

// The error is stored even when no card exists; the label and border are QPointers and may be
// null. No value hides both, so a valid name leaves no empty line above the input.
void SignupScreen::setNameError(std::optional<QString> error) {
    nameError_ = std::move(error);
    if (nameErrorLabel_) {
        nameErrorLabel_->setText(nameError_.value_or(QString()));
        nameErrorLabel_->setVisible(nameError_.has_value());
    }
    if (nameBorder_) nameBorder_->setVisible(nameError_.has_value());
}

// The same order as ActiveInput (name 0, e-mail 1, password 2), to which activeInput() casts a
// plain number; keep the two in step.
QList<kv::TextField*> SignupScreen::inputs() const {
    return {nameField_, emailField_, passwordField_};
}

// Runs the same check for edits that arrive through this hook as onChanged does for typed ones;
// the other fields need nothing here.
void SignupScreen::keyboardEdited(kv::TextField* field) {
    if (field == nameField_) setNameError(AuthValidators::validateFullName(field->text()));
}

QCoro::Task<> SignupScreen::_handleSignup() {
    if (!readyToSubmit()) co_return;
    // Both checks run before either result is tested, so one attempt shows the name's error
    // together with those of the form. Joined by && in one condition, a bad name would hide the
    // others. A missing form counts as invalid.
    const bool nameValid = !_validateFullName(nameText_).has_value();
    const bool othersValid = form_ && form_->validate();
    if (!nameValid || !othersValid) co_return;
    const QString name = nameText_.trimmed();
    const QString email = emailText_.trimmed();
    const QString password = passwordText_.trimmed();
    // The lambda holds the service and copies of the texts, not the screen: typing during the
    // request cannot change what is sent, and the screen may be deleted while the handler still
    // waits.
    auto run = runEmailAuth([firebase = &app_.firebase(), name, email,
                             password] { return firebase->signUpWithEmail(name, email, password); },
                            email);
    co_await std::move(run);
}

kv::SnackBar SignupScreen::failureBar(const std::optional<QString>& code,
                                      std::exception_ptr failure) const {
    // With an error code the message comes from AuthErrorMessages; without one, the exception's
    // own description follows the prefix.
    if (code) return AuthSnackBars::dismissible(AuthErrorMessages::signupErrorMessage(*code), true);
    return AuthSnackBars::error(QStringLiteral("Signup failed: ") + kv::describeException(failure));
}
