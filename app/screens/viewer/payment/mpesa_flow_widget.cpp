/*
 * Builds the M-Pesa panel from top to bottom in the constructor and then updates it from two
 * inputs: edits of the phone field, which pass through validate(), and the flags given to
 * setProgress(). Both end in showFieldState(), which derives the border, the tick and the error
 * line from the shared isValid_ and message_. The build helpers also assign the member pointers,
 * so they have to run before the field is connected or any state is shown. Results leave through
 * the two callbacks alone, and either of them may be empty.
 */
#include "app/screens/viewer/payment/mpesa_flow_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "app/constants/app_theme.h"
#include "app/screens/viewer/payment/payment_parts.h"
#include "app/screens/viewer/payment/phone_number_rules.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::ColorRef;
using kv::ColorRole;
using kv::TextRole;

namespace {

// These colours are the same in the light and the dark theme, so they are wrapped in
// ColorRef::fixed() where a theme role would otherwise stand.
const QColor kMpesaGreen(0xFF4CAF50);
const QColor kWaitingBlue(0xFF2196F3);
const QColor kSendingOrange(0xFFFF9800);

}  // namespace

MpesaFlowWidget::MpesaFlowWidget(std::function<void(const QString&)> onNumber,
                                 const QString& initialNumber, std::function<void()> onRefresh,
                                 QWidget* parent)
    : QWidget(parent), onNumber_(std::move(onNumber)), onRefresh_(std::move(onRefresh)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new RoundedBox(ColorRole::card, ColorRef(ColorRole::outline, 0.5), 12, this);
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(20);
    column->addWidget(PaymentParts::text(QStringLiteral("Phone Number"), TextRole::titleSmall,
                                         panel, std::nullopt, true));
    column->addSpacing(8);
    column->addWidget(buildPhoneField());
    column->addSpacing(16);
    column->addWidget(buildSteps());
    // buildStatusBox() returns a plain QWidget pointer but creates a RoundedBox, which is what
    // makes this cast valid. The full type is needed because setProgress() changes the fill and
    // the border.
    status_ = static_cast<RoundedBox*>(buildStatusBox());
    column->addSpacing(16);
    column->addWidget(status_);
    status_->hide();

    // The stored number is read once; it is judged (and reported when valid) after the first
    // frame, so the screen's own state is complete by then.
    if (!initialNumber.isEmpty()) {
        // The text is set before textChanged is connected, so onNumber_ is not called from inside
        // the constructor, when the owner has not yet received its pointer to this widget.
        field_->setText(PhoneNumberRules::displayForm(initialNumber));
        QTimer::singleShot(0, this, [this] { validate(); });
    }
    connect(field_, &QLineEdit::textChanged, this, [this] { validate(); });
    // Sets the starting look: with isValid_ false and no message, the border has the outline
    // colour and both the tick and the error line are hidden.
    showFieldState();
}

QWidget* MpesaFlowWidget::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(PaymentParts::pill(QStringLiteral("M-PESA"), ColorRef::fixed(kMpesaGreen),
                                      ColorRef::fixed(QColor(Qt::white)), header),
                   0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(PaymentParts::text(QStringLiteral("Pay with M-Pesa"), TextRole::titleMedium,
                                         header, std::nullopt, true));
    titles->addWidget(PaymentParts::text(QStringLiteral("Secure mobile money payment"),
                                         TextRole::bodySmall, header, ColorRole::onSurfaceVariant));
    row->addLayout(titles, 1);
    auto* secure = new RoundedBox(ColorRef::fixed(kv::withOpacity(kMpesaGreen, 0.15)), std::nullopt,
                                  12, header);
    auto* chip = new QHBoxLayout(secure);
    chip->setContentsMargins(8, 4, 10, 4);
    chip->setSpacing(4);
    chip->addWidget(
        new kv::IconView(QStringLiteral("shield"), ColorRef::fixed(kMpesaGreen), 14, secure));
    QLabel* secureText = PaymentParts::text(QStringLiteral("Secure"), TextRole::labelSmall, secure);
    // PaymentParts::text() takes colours only as theme roles, so the fixed green is applied with a
    // style sheet of its own.
    secureText->setStyleSheet(QStringLiteral("color: %1;").arg(kv::cssColor(kMpesaGreen)));
    chip->addWidget(secureText);
    row->addWidget(secure, 0, Qt::AlignVCenter);
    return header;
}

// Places the prefix, a frameless line edit and the tick inside one painted box, so that
// showFieldState() can recolour a single border around all three. The error line sits below the
// box. This method assigns fieldBox_, field_, check_ and error_.
QWidget* MpesaFlowWidget::buildPhoneField() {
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    fieldBox_ = new RoundedBox(ColorRole::surface, ColorRef(ColorRole::outline), 8, holder);
    fieldBox_->setMinimumHeight(48);
    auto* row = new QHBoxLayout(fieldBox_);
    // The margin of 1 leaves the box's one-pixel border uncovered by the prefix, whose radius of 7
    // is the box's 8 less that pixel, so the corners run parallel.
    row->setContentsMargins(1, 1, 12, 1);
    row->setSpacing(0);
    auto* prefix = new RoundedBox(ColorRef(ColorRole::onSurface, 0.06), std::nullopt, 7, fieldBox_);
    auto* prefixRow = new QHBoxLayout(prefix);
    prefixRow->setContentsMargins(14, 0, 14, 0);
    // The country code is only a label and never part of field_->text(); validate() passes the
    // bare digits to PhoneNumberRules::normalized() to get the form that is reported.
    prefixRow->addWidget(PaymentParts::data(QStringLiteral("+254"), 600, 15, prefix));
    row->addWidget(prefix);
    field_ = new QLineEdit(fieldBox_);
    field_->setObjectName(QStringLiteral("mpesaPhoneField"));
    field_->setFrame(false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    field_->setPlaceholderText(QStringLiteral("712345678"));
    field_->setFont(AppTheme::getDataTextStyle(500, !kv::currentTheme().isDark(), 15).font());
    // The pattern accepts zero to nine digits, so a half-typed number such as 712 is allowed while
    // a letter or a tenth digit is refused. It does not tell whether the number is complete or
    // well formed; validate() decides that.
    field_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), field_));
    // The hint only selects the on-screen keyboard's layout. That layout can offer signs other
    // than digits, so it does not replace the validator.
    field_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    field_->setTextMargins(12, 0, 0, 0);
    row->addWidget(field_, 1);
    check_ = new kv::IconView(QStringLiteral("check_circle"), ColorRef::fixed(kMpesaGreen), 20,
                              fieldBox_);
    row->addWidget(check_);
    column->addWidget(fieldBox_);
    error_ = PaymentParts::text({}, TextRole::bodySmall, holder, ColorRole::error);
    error_->setWordWrap(true);
    error_->setContentsMargins(4, 0, 0, 0);
    column->addWidget(error_);
    return holder;
}

QWidget* MpesaFlowWidget::buildSteps() {
    auto* box = new RoundedBox(ColorRef(ColorRole::primary, 0.08), std::nullopt, 8, this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(PaymentParts::text(QStringLiteral("How M-Pesa Payment Works"),
                                         TextRole::titleSmall, box, ColorRole::primary, true));
    column->addWidget(
        buildStep(QStringLiteral("1"), QStringLiteral("Enter your M-Pesa phone number")));
    column->addWidget(
        buildStep(QStringLiteral("2"), QStringLiteral("Tap \"Pay Now\" to initiate payment")));
    column->addWidget(buildStep(QStringLiteral("3"),
                                QStringLiteral("Check your phone for STK push notification")));
    column->addWidget(buildStep(QStringLiteral("4"),
                                QStringLiteral("Enter your M-Pesa PIN to complete payment")));
    return box;
}

QWidget* MpesaFlowWidget::buildStep(const QString& number, const QString& text) {
    auto* step = new QWidget(this);
    auto* row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // A radius of 10 on a fixed square of 20 by 20 gives a full circle, so the two values have to
    // change together.
    auto* circle = new RoundedBox(ColorRole::primary, std::nullopt, 10, step);
    circle->setFixedSize(20, 20);
    auto* circleRow = new QHBoxLayout(circle);
    circleRow->setContentsMargins(0, 0, 0, 0);
    QLabel* digit =
        PaymentParts::text(number, TextRole::labelSmall, circle, ColorRole::onPrimary, true);
    digit->setAlignment(Qt::AlignCenter);
    circleRow->addWidget(digit);
    // Top alignment keeps the circle beside the first line when the step's text wraps.
    row->addWidget(circle, 0, Qt::AlignTop);
    QLabel* label = PaymentParts::text(text, TextRole::bodySmall, step);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return step;
}

// Creates the box once with empty texts and the waiting colours; setProgress() fills in the texts
// and recolours the box for each state. This method assigns ring_, statusTitle_, statusLine_ and
// refresh_.
QWidget* MpesaFlowWidget::buildStatusBox() {
    auto* box = new RoundedBox(ColorRef::fixed(kv::withOpacity(kWaitingBlue, 0.1)),
                               ColorRef::fixed(kv::withOpacity(kWaitingBlue, 0.4)), 8, this);
    box->setObjectName(QStringLiteral("mpesaStatusBox"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    kv::ProgressRingStyle ringStyle;
    ringStyle.diameter = 20;
    ringStyle.strokeWidth = 2;
    ring_ = new kv::ProgressRing(ringStyle, box);
    row->addWidget(ring_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    statusTitle_ = PaymentParts::text({}, TextRole::titleSmall, box, std::nullopt, true);
    statusLine_ = PaymentParts::text({}, TextRole::bodySmall, box);
    statusLine_->setWordWrap(true);
    texts->addWidget(statusTitle_);
    texts->addWidget(statusLine_);
    row->addLayout(texts, 1);
    column->addLayout(row);
    refresh_ = new kv::Button(QStringLiteral("I Have Paid - Refresh Status"),
                              kv::ButtonVariant::outlined, box);
    refresh_->setObjectName(QStringLiteral("mpesaRefreshButton"));
    refresh_->setMinimumHeight(40);
    // Calling an empty std::function throws, so a panel built without a refresh callback has to be
    // caught here.
    connect(refresh_, &QPushButton::clicked, this, [this] {
        if (onRefresh_) onRefresh_();
    });
    column->addWidget(refresh_);
    return box;
}

// Judges the field's text and reports it only when the outcome is news to the owner. It runs on
// every text change and once after construction when an initial number was given.
void MpesaFlowWidget::validate() {
    QString text = field_->text();
    text.remove(u' ');
    const bool valid = PhoneNumberRules::isValid(text);
    // Repeats stop here. While the text stays invalid, both flags are false and nothing is sent,
    // so typing the first digits is silent. If deleting a digit makes a valid number invalid, the
    // flags differ and an empty text goes out once; deleting another digit finds both false and
    // returns. A valid text passes if the previous one was invalid or different.
    if (valid == isValid_ && (!valid || text == lastReported_)) return;
    isValid_ = valid;
    // The comparison text is kept without spaces and without the country code, in the same form as
    // the text it is compared with above.
    lastReported_ = text;
    showFieldState();
    // The callback comes last because the owner may call setProgress() from inside it, and that
    // reads isValid_ again through showFieldState().
    if (onNumber_) onNumber_(valid ? PhoneNumberRules::normalized(text) : QString());
}

void MpesaFlowWidget::setProgress(bool isProcessing, bool isWaiting, int countdown,
                                  const std::optional<QString>& statusMessage) {
    // The message is applied before the idle check below, because a failure or a time-out has to
    // show in the field after both flags have been cleared. A missing or empty message removes the
    // error.
    message_ = statusMessage;
    showFieldState();
    if (!isProcessing && !isWaiting) {
        status_->hide();
        return;
    }
    // When both flags are set, the waiting colour and texts are used.
    const QColor tint = isWaiting ? kWaitingBlue : kSendingOrange;
    status_->setFill(ColorRef::fixed(kv::withOpacity(tint, 0.1)));
    status_->setBorder(ColorRef::fixed(kv::withOpacity(tint, 0.4)));
    ring_->setColor(ColorRef::fixed(tint));
    statusTitle_->setStyleSheet(QStringLiteral("color: %1;").arg(kv::cssColor(tint)));
    if (isWaiting) {
        statusTitle_->setText(QStringLiteral("Waiting for M-Pesa PIN..."));
        // Only %1 is replaced and the s after it stays, so a countdown of 45 reads "(45s)".
        statusLine_->setText(
            QStringLiteral("Check your phone and enter your PIN (%1s)").arg(countdown));
    } else {
        statusTitle_->setText(QStringLiteral("Initiating STK Push..."));
        statusLine_->setText(QStringLiteral("Sending request to your phone..."));
    }
    // The button belongs to the wait for the PIN; while the push is still being sent, there is no
    // reply yet that names a checkout to ask about.
    refresh_->setVisible(isWaiting);
    status_->show();
}

// Applies one order of precedence: an error first, then a valid number, then the neutral outline.
// With a valid number and the message "Payment timed out", the border turns to the error colour
// and the tick disappears, yet isValid() still returns true.
void MpesaFlowWidget::showFieldState() {
    const bool hasError = message_ && !message_->isEmpty();
    fieldBox_->setBorder(hasError   ? ColorRef(ColorRole::error)
                         : isValid_ ? ColorRef::fixed(kMpesaGreen)
                                    : ColorRef(ColorRole::outline));
    error_->setText(hasError ? *message_ : QString());
    error_->setVisible(hasError);
    // An error and the tick never show together.
    check_->setVisible(isValid_ && !hasError);
}

QString MpesaFlowWidget::errorText() const {
    return message_.value_or(QString());
}

// isHidden() reads the tick's own state. isVisible() would also be false while a parent is not on
// screen, so it would give a wrong answer before the panel is first shown.
bool MpesaFlowWidget::showsCheck() const {
    return !check_->isHidden();
}

QWidget* MpesaFlowWidget::statusBox() const {
    return status_->isHidden() ? nullptr : status_;
}

// The title and the line keep their last texts after the box is hidden, so a caller has to ask
// statusBox() whether they currently show.
QString MpesaFlowWidget::statusTitle() const {
    return statusTitle_->text();
}

QString MpesaFlowWidget::statusLine() const {
    return statusLine_->text();
}
