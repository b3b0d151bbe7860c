/*
 * Asks for an e-mail address and sends a password reset request for it. Enter in the input and the
 * send button both start the same detached coroutine, which validates, locks the buttons, waits
 * for the service and then either closes the dialog or unlocks it for another try. The sending
 * flag keeps a second request from starting while one is running.
 */
#include "app/screens/app/login/forgot_password_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/services/firebase_service.h"
#include "app/utils/auth/auth_validators.h"
#include "app/widgets/auth/auth_snack_bars.h"
#include "platform/async/async.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/form.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/theme/style_sheet.h"

ForgotPasswordDialog::ForgotPasswordDialog(QWidget* parent)
    : QWidget(parent), app_(ScreenContext::current()) {
    setObjectName(QStringLiteral("forgotPasswordDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("Reset Password"), this);
    kv::applyTextStyle(title, kv::TextRole::titleLarge);
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    layout->addWidget(title);

    auto* message =
        new QLabel(QStringLiteral("Enter the email associated with your account."), this);
    message->setWordWrap(true);
    kv::applyTextStyle(message, kv::TextRole::bodyMedium);
    layout->addWidget(message);

    form_ = new kv::Form(this);
    email_ = new kv::TextField(kv::TextFieldStyle(), this);
    email_->setHint(QStringLiteral("Email Address"));
    email_->setLeadingIcon(QStringLiteral("email"));
    email_->setInputHints(Qt::ImhEmailCharactersOnly);
    email_->setTextInputAction(kv::TextInputAction::done);
    email_->setValidator(&AuthValidators::validateResetEmail);
    form_->addField(email_);
    layout->addWidget(email_);
    connect(email_, &kv::TextField::submitted, this, [this] {
        // The input is not disabled during a request, so Enter can still arrive here.
        if (!sending_) kv::detach(QStringLiteral("password reset"), _submit());
    });

    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    actions->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    kv::setButtonVariant(cancel_, kv::ButtonVariant::text);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
    });
    send_ = new kv::Button(QStringLiteral("Send Link"), kv::ButtonVariant::filled, this);
    connect(send_, &QPushButton::clicked, this, [this] {
        if (!sending_) kv::detach(QStringLiteral("password reset"), _submit());
    });
    actions->addWidget(cancel_);
    actions->addWidget(send_);
    layout->addLayout(actions);
    setMinimumWidth(320);
}

// Only the first show moves the focus; a later one leaves it where the user had it. The timer has
// the input as its context, so it is dropped if the input is destroyed first.
void ForgotPasswordDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (focused_) return;
    focused_ = true;
    // After the route has placed its own focus.
    QTimer::singleShot(0, email_, [field = email_] { field->lineEdit()->setFocus(); });
}

// Cancel is locked too, so this button cannot close the dialog while a request is running.
void ForgotPasswordDialog::setSending(bool sending) {
    sending_ = sending;
    send_->setBusy(sending);
    send_->setEnabled(!sending);
    cancel_->setEnabled(!sending);
}

QCoro::Task<> ForgotPasswordDialog::_submit() {
    if (sending_ || !form_->validate()) co_return;
    // Set before the first suspension, so another Enter or click already finds the flag up.
    setSending(true);
    const QString email = email_->text().trimmed();
    kv::Mounted mounted(this);
    // The messenger outlives the dialog; it is needed after the dialog has closed.
    QPointer<kv::Messenger> messenger = AuthSnackBars::messengerFor(this);
    // Stays empty on success and thereby selects the branch below. The handler only records the
    // text; a coroutine cannot await inside a catch block, and the dialog may be gone by then
    // anyway.
    QString failure;
    try {
        auto request = app_.firebase().sendPasswordResetEmail(email);
        co_await std::move(request);
    } catch (...) {
        failure = kv::describeException(std::current_exception());
    }
    // From here on members are used again, so a dialog closed during the wait ends silently,
    // without a snack bar for either result.
    if (!mounted) co_return;
    if (failure.isEmpty()) {
        // Nothing inside keeps the focus while the dialog's layer goes away.
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
        // The buttons stay locked on this path, since the dialog is on its way out.
        if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
        _showSuccessSnackbar(messenger);
        co_return;
    }
    // The typed address is left in place, so the user can correct it or simply send again.
    setSending(false);
    if (messenger)
        messenger->showSnackBar(AuthSnackBars::error(QStringLiteral("Error: ") + failure), this);
}

// Static, so it touches no dialog state after the pop. The messenger is null if it was destroyed
// during the wait, and then nothing is shown.
void ForgotPasswordDialog::_showSuccessSnackbar(kv::Messenger* messenger) {
    if (messenger) messenger->showSnackBar(AuthSnackBars::resetLinkSent());
}
