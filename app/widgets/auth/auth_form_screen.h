#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/core/screen_context.h"
#include "app/widgets/auth/auth_card_parts.h"
#include "app/widgets/auth/social_auth_widget.h"
#include "platform/firebase/auth/auth_user.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/form.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/messenger/snack_bar.h"

class AuthStateListener;
class QVBoxLayout;
class ResponsiveLayout;

// What the login and sign-up screens share: the four layouts around their card with the TV
// keyboard, the listener that continues a user who is already signed in, the card's heading
// and its submit, Google and link rows, the busy state, the password's eye, the keyboard's
// editing of the active input, and the e-mail sign-in's run with its failure messages.
class AuthFormScreen : public QWidget {
    Q_OBJECT
public:
    using SignInFunction = std::function<QCoro::Task<std::optional<kv::firebase::AuthUser>>()>;

    ~AuthFormScreen() override;

    [[nodiscard]] bool isBusy() const { return busy_; }
    [[nodiscard]] bool passwordHidden() const { return passwordHidden_; }

    // The widgets of the card now shown (rebuilt when the layout changes).
    [[nodiscard]] kv::TextField* emailField() const { return emailField_; }
    [[nodiscard]] kv::TextField* passwordField() const { return passwordField_; }
    [[nodiscard]] SocialAuthWidget* socialAuth() const { return social_; }
    [[nodiscard]] QToolButton* eyeButton() const { return eye_; }
    [[nodiscard]] ResponsiveLayout* layouts() const { return layouts_; }

    QCoro::Task<> _handleSocialAuth(SignInFunction signIn);
    // The on-screen keyboard's three callbacks, applied to the active input.
    void onKeyboardKey(const QString& text);
    void onKeyboardBackspace();
    void onKeyboardEnter();

    [[nodiscard]] virtual std::unique_ptr<QWidget> _buildCard(bool isDesktop = false,
                                                              bool isTV = false,
                                                              bool isTablet = false) = 0;

protected:
    // How the two screens differ in what they share.
    struct Kind {
        bool isSignup = false;
        qreal mobileBannerShare = 2.0 / 7.0;
        // The detached submit's label ("sign-in") and the social sign-in's log and message.
        QString submitLabel;
        QString socialLogLabel;
        QString socialMessagePrefix;
    };
    // The card's last rows: the submit button, the divider, Google, and the link to the
    // other screen's route.
    struct CardEnd {
        QString submitText;
        QString submitName;
        QString question;
        QString link;
        QString linkLabel;
        QString linkRoute;
    };

    AuthFormScreen(Kind kind, QWidget* parent);

    // Puts the layouts in place and follows the focus; called by the screen's constructor,
    // once _buildCard may run.
    void mountLayouts();
    // Continues a user who is already signed in through the post-auth flow.
    void listenForSignedInUser();

    // A new card named `name` and its column, with the heading.
    std::pair<std::unique_ptr<QWidget>, QVBoxLayout*> startCard(const QString& name,
                                                                const QString& title,
                                                                const QString& subtitle,
                                                                const AuthCardParts::Sizes& sizes);
    // Adds the last rows and shows the busy state; returns the card.
    std::unique_ptr<QWidget> finishCard(std::unique_ptr<QWidget> card, QVBoxLayout* column,
                                        const CardEnd& end, const AuthCardParts::Sizes& sizes,
                                        bool isDesktop, bool isTV);

    // Whether a submit may start: not busy, the focus taken from the inputs.
    [[nodiscard]] bool readyToSubmit();
    // The e-mail sign-in (or sign-up) `request`: busy while it runs; a user remembers
    // `rememberedEmail` (none forgets it), marks onboarding seen and runs the post-auth flow;
    // a failure shows failureBar's snack bar. Never fails.
    QCoro::Task<> runEmailAuth(SignInFunction request, std::optional<QString> rememberedEmail);
    // The snack bar of a failed submit: for an authentication error `code` is set.
    [[nodiscard]] virtual kv::SnackBar failureBar(const std::optional<QString>& code,
                                                  std::exception_ptr failure) const = 0;

    // The submit (login or sign-up), detached unless busy.
    void startSubmit();
    virtual QCoro::Task<> submit() = 0;
    // The inputs in the order of the screen's ActiveInput values.
    [[nodiscard]] virtual QList<kv::TextField*> inputs() const = 0;
    // Called after the keyboard edited `field`.
    virtual void keyboardEdited(kv::TextField* field) { (void)field; }

    void setBusy(bool busy);
    void togglePasswordHidden();
    [[nodiscard]] std::function<void(bool)> busyFunction();

    ScreenContext& app_;
    bool passwordHidden_ = true;
    bool busy_ = false;
    // Which of inputs() has the focus, as the screen's ActiveInput.
    int activeInput_ = 0;
    // The inputs' text lives here, so it survives a change of layout.
    QString emailText_;
    QString passwordText_;

    ResponsiveLayout* layouts_ = nullptr;
    QPointer<kv::Form> form_;
    QPointer<kv::TextField> emailField_;
    QPointer<kv::TextField> passwordField_;
    QPointer<kv::Button> submitButton_;
    QPointer<SocialAuthWidget> social_;
    QPointer<QToolButton> eye_;

private:
    void _onFocusChange(QWidget* now);
    [[nodiscard]] kv::TextField* activeField() const;

    Kind kind_;
    AuthStateListener* listener_ = nullptr;
    QMetaObject::Connection focusConnection_;
};
