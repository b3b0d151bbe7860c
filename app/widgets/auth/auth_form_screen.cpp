/*
 * Carries the behaviour that authentication forms share: mounting the layouts, building the start
 * and end of a card, sending on-screen keys to the last focused input and running email and social
 * sign-in. The submit button, its wrapper and the keyboard's enter key all lead to startSubmit(),
 * which starts submit(). busy_ is the common gate: setBusy() mirrors it on the controls, and new
 * attempts are refused while it is set. The sign-in work runs in coroutines, so the screen may be
 * gone when one resumes.
 */
#include "app/widgets/auth/auth_form_screen.h"

#include <QApplication>
#include <QVBoxLayout>

#include "app/core/layout/responsive_layout.h"
#include "app/services/firebase_service.h"
#include "app/utils/auth/auth_flow_guard.h"
#include "app/utils/auth/auth_preferences.h"
#include "app/utils/auth/auth_state_listener.h"
#include "app/widgets/auth/auth_helper.h"
#include "app/widgets/auth/auth_layouts.h"
#include "app/widgets/auth/auth_snack_bars.h"
#include "app/widgets/auth/auth_text_editing.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "app/widgets/tv_virtual_keyboard.h"
#include "platform/async/async.h"
#include "platform/firebase/core/firebase_exception.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"

using kv::firebase::AuthUser;

namespace {

// The code of an authentication error, or nullopt for any other error.
std::optional<QString> authCode(std::exception_ptr error) {
    // An exception_ptr cannot be looked into, so it is rethrown and sorted by type. The pointer
    // must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const kv::firebase::AuthException& e) {
        return e.code();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

AuthFormScreen::AuthFormScreen(Kind kind, QWidget* parent)
    : QWidget(parent), app_(ScreenContext::current()), kind_(std::move(kind)) {}

AuthFormScreen::~AuthFormScreen() {
    // Child widgets are destroyed in QWidget's destructor, before QObject drops the connections,
    // and that can move the focus. Disconnecting here keeps the handler from running on a
    // half-destroyed screen.
    disconnect(focusConnection_);
}

void AuthFormScreen::mountLayouts() {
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
        .mobileBannerShare = kind_.mobileBannerShare});
    // The plain pointer is kept for later use; ownership passes to this screen when the layout
    // takes the widget.
    layouts_ = responsive.get();
    layout->addWidget(responsive.release());

    // The signal covers the whole application, so _onFocusChange has to pick out this form's own
    // inputs.
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget*, QWidget* now) { _onFocusChange(now); });
}

void AuthFormScreen::listenForSignedInUser() {
    // The busy state is passed as a function, so the listener can read the current value and not
    // one frozen at this point. The false stands where the form's own flows pass kind_.isSignup,
    // so a user reported here is never treated as a sign-up, whatever the kind of form.
    listener_ = new AuthStateListener(
        this, app_.authentication(), [this] { return busy_; },
        [this](const AuthUser& user) {
            kv::detach(QStringLiteral("post-auth flow"),
                       AuthHelper::performPostAuthFlow(QPointer<QWidget>(this), user,
                                                       busyFunction(), false, app_));
        });
}

std::pair<std::unique_ptr<QWidget>, QVBoxLayout*> AuthFormScreen::startCard(
    const QString& name, const QString& title, const QString& subtitle,
    const AuthCardParts::Sizes& sizes) {
    // Opens a card that finishCard() completes. The caller adds its inputs to the returned column
    // in between, so they end up below the heading and above the submit button. The column belongs
    // to the card and must not outlive it.
    auto card = std::make_unique<QWidget>();
    card->setObjectName(name);
    auto* column = new QVBoxLayout(card.get());
    const int pad = sizes.padding();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(sizes.gap());
    column->addWidget(AuthCardParts::heading(title, subtitle, sizes).release());
    return {std::move(card), column};
}

std::unique_ptr<QWidget> AuthFormScreen::finishCard(std::unique_ptr<QWidget> card,
                                                    QVBoxLayout* column, const CardEnd& end,
                                                    const AuthCardParts::Sizes& sizes,
                                                    bool isDesktop, bool isTV) {
    auto submit = std::make_unique<kv::Button>(end.submitText, kv::ButtonVariant::filled);
    submit->setObjectName(end.submitName);
    // Taken before the button is moved into its wrappers, so setBusy() can still reach it.
    // Building another card points this at the newer button.
    submitButton_ = submit.get();
    connect(submitButton_, &QPushButton::clicked, this, [this] { startSubmit(); });
    column->addWidget(
        AuthCardParts::wrap(AuthCardParts::fixedHeight(std::move(submit), sizes.large ? 56 : 48),
                            [this] { startSubmit(); })
            .release());

    column->addWidget(AuthCardParts::orDivider().release());

    auto* social = new SocialAuthWidget(
        [this] {
            // The sign-in function captures the Firebase service and not the screen, so the
            // function itself does not depend on the screen's lifetime.
            kv::detach(QStringLiteral("Google sign-in"),
                       _handleSocialAuth(
                           [firebase = &app_.firebase()] { return firebase->signInWithGoogle(); }));
        },
        busy_, card.get());
    social_ = social;
    column->addWidget(social);

    // Label and route are copied into the callback, because the CardEnd is only borrowed and may
    // be gone by the time of the tap.
    column->addWidget(AuthCardParts::linkRow(end.question, end.link,
                                             [this, label = end.linkLabel, route = end.linkRoute] {
                                                 if (auto* nav = kv::Navigator::of(this))
                                                     kv::detach(label, nav->pushNamed(route));
                                             })
                          .release());
    if (!isDesktop && !isTV) column->addStretch(1);
    // A card can be built while a request is running, so the new controls take over the present
    // state at once.
    setBusy(busy_);
    return card;
}

void AuthFormScreen::_onFocusChange(QWidget* now) {
    // No widget has the focus now, for example because the application lost it. The last input
    // stays active, as it does when the focus goes to something that is not an input, so on-screen
    // keys still have a target.
    if (!now) return;
    const QList<kv::TextField*> fields = inputs();
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i] && now == fields[i]->lineEdit()) {
            activeInput_ = i;
            return;
        }
    }
}

kv::TextField* AuthFormScreen::activeField() const {
    // value() gives null for an index outside the list, which is why callers test the result.
    return inputs().value(activeInput_);
}

void AuthFormScreen::onKeyboardKey(const QString& text) {
    if (kv::TextField* field = activeField()) {
        // The state is read from the line edit, changed, and written back; keyboardEdited() runs
        // only once the new text is in place.
        AuthTextEditing::apply(
            *field->lineEdit(),
            AuthTextEditing::typeText(AuthTextEditing::stateOf(*field->lineEdit()), text));
        keyboardEdited(field);
    }
}

void AuthFormScreen::onKeyboardBackspace() {
    if (kv::TextField* field = activeField()) {
        AuthTextEditing::apply(
            *field->lineEdit(),
            AuthTextEditing::backspace(AuthTextEditing::stateOf(*field->lineEdit())));
        keyboardEdited(field);
    }
}

void AuthFormScreen::onKeyboardEnter() {
    startSubmit();
}

void AuthFormScreen::setBusy(bool busy) {
    busy_ = busy;
    // The pointers are tested because the state can be set before finishCard() has made the
    // controls.
    if (submitButton_) {
        submitButton_->setBusy(busy);
        submitButton_->setEnabled(!busy);
    }
    if (social_) social_->setLoading(busy);
}

void AuthFormScreen::togglePasswordHidden() {
    passwordHidden_ = !passwordHidden_;
    if (passwordField_) passwordField_->setObscured(passwordHidden_);
    if (eye_) AuthCardParts::setEyeIcon(eye_, passwordHidden_);
}

std::function<void(bool)> AuthFormScreen::busyFunction() {
    // The function may outlive the screen, so it holds a QPointer. A screen that still exists but
    // is no longer mounted is left alone too.
    return [self = QPointer<AuthFormScreen>(this)](bool busy) {
        if (self && kv::Mounted::isMounted(self)) self->setBusy(busy);
    };
}

void AuthFormScreen::startSubmit() {
    if (busy_) return;
    kv::detach(kind_.submitLabel, submit());
}

bool AuthFormScreen::readyToSubmit() {
    if (busy_) return false;
    // Only a focus inside this form is cleared; a widget elsewhere in the application keeps its
    // own.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    return true;
}

QCoro::Task<> AuthFormScreen::runEmailAuth(SignInFunction request,
                                           std::optional<QString> rememberedEmail) {
    // Has to be a named object: it then lasts until the coroutine ends, across the waits and early
    // returns, where a temporary would be gone after this line.
    const AuthFlowGuard::SignIn signingIn;
    setBusy(true);
    kv::Mounted mounted(this);
    std::exception_ptr failure;
    try {
        auto signingUp = request();
        const std::optional<AuthUser> user = co_await std::move(signingUp);
        if (user) {
            // If the screen was left during the request, the run ends here: no email is stored and
            // no follow-up flow starts.
            if (!mounted) co_return;
            // QCoro tasks start running when they are called, so all three are under way before
            // the first one is awaited. An exception from any awaited one lands in the handler
            // below.
            auto persist = AuthPreferences::_persistRememberedEmail(&app_.prefs(), rememberedEmail);
            auto mark = AuthPreferences::_markOnboardingComplete(&app_.prefs());
            auto flow = AuthHelper::performPostAuthFlow(QPointer<QWidget>(this), *user,
                                                        busyFunction(), kind_.isSignup, app_);
            co_await std::move(persist);
            co_await std::move(mark);
            co_await std::move(flow);
        }
    } catch (...) {
        // The error is only stored here; it is shown after the block, and only if the screen is
        // still mounted.
        failure = std::current_exception();
    }
    if (failure && mounted) {
        const std::optional<QString> code = authCode(failure);
        // An authentication error clears earlier snack bars first, so a repeated attempt shows its
        // own message. Other errors go through the general helper.
        if (!code) {
            AuthSnackBars::show(this, failureBar(code, failure));
        } else if (kv::Messenger* messenger = AuthSnackBars::messengerFor(this)) {
            messenger->clearSnackBars();
            messenger->showSnackBar(failureBar(code, failure), this);
        }
    }
    // Reached after success, after an error and when the request gave no user, so a mounted form
    // is unlocked in each case.
    if (mounted) setBusy(false);
}

QCoro::Task<> AuthFormScreen::_handleSocialAuth(SignInFunction signIn) {
    // Unlike runEmailAuth(), this never sets busy_ itself; it hands busyFunction() to the helper
    // for that.
    if (busy_) co_return;
    auto run = AuthHelper::runSocialSignIn(QPointer<QWidget>(this), std::move(signIn),
                                           busyFunction(), kind_.isSignup, app_,
                                           kind_.socialLogLabel, kind_.socialMessagePrefix);
    co_await std::move(run);
}
