/*
 * Takes one purchase from the route's argument through the M-Pesa push to the success dialog and
 * the receipt. The argument becomes summary_ and the page is built from it; processPayment() then
 * sends the push and starts both a countdown and a watch on the result, and either that watch or
 * the manual check leads to showPaymentSuccess(). The progress flags, countdown_ and
 * statusMessage_ hold the state, and refresh() copies them into the widgets, so a change to them
 * has to be followed by refresh(). The coroutines check kv::Mounted after each co_await, because
 * the screen may be gone by then.
 */
#include "app/screens/viewer/payment/payment_screen.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <limits>

#include "app/models/enum_parser.h"
#include "app/providers/user/payment_follower.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/viewer/payment/mpesa_flow_widget.h"
#include "app/screens/viewer/payment/payment_parts.h"
#include "app/screens/viewer/payment/payment_success_dialog.h"
#include "app/screens/viewer/payment/purchase_summary_card.h"
#include "app/screens/viewer/payment/receipt_dialog.h"
#include "app/services/mpesa_payment_service.h"
#include "app/utils/string_casing.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "platform/async/async.h"
#include "platform/log/log.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/mounted.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/navigation/route.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/icons.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::firebase::DocumentSnapshot;

namespace {

// A missing status or one that is not a string becomes an empty text. That equals neither
// "COMPLETED" nor "FAILED", so such a document leaves the payment open.
QString statusOf(const DocumentSnapshot& snapshot) {
    const QVariant status = snapshot.data.value(QStringLiteral("status"));
    return status.metaType().id() == QMetaType::QString ? status.toString() : QString();
}

MpesaPaymentService::Options serviceOptions(const ScreenContext::Services& services) {
    MpesaPaymentService::Options options;
    options.auth = services.authentication;
    options.paymentUrl = services.paymentUrl;
    return options;
}

}  // namespace

// Shows only a loading ring at first. The page needs the route's argument, which is read on the
// first show event.
PaymentScreen::PaymentScreen(QWidget* parent)
    : QWidget(parent),
      app_(ScreenContext::current()),
      paymentService_(std::make_unique<MpesaPaymentService>(serviceOptions(app_.services()))) {
    countdownTimer_.setInterval(std::chrono::seconds(1));
    connect(&countdownTimer_, &QTimer::timeout, this, [this] {
        // Zero is shown for a full tick before the time-out. Starting from 2, the ticks show 1 and
        // then 0, and the third one ends the wait, so the wait lasts one tick longer than the
        // starting number.
        if (countdown_ > 0) {
            --countdown_;
        } else {
            // The listener stays: a result that comes after the time-out still counts.
            isWaitingForPin_ = false;
            countdownTimer_.stop();
            statusMessage_ = QStringLiteral("Payment timed out. Please try again.");
        }
        refresh();
    });
    // The pay button's icon is drawn in the theme's colour.
    connect(&kv::ThemeManager::instance(), &kv::ThemeManager::themeChanged, this,
            [this] { refresh(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* ring = new kv::ProgressRing(kv::ProgressRingStyle(), this);
    ring->setObjectName(QStringLiteral("paymentLoading"));
    column->addWidget(ring, 0, Qt::AlignCenter);
}

PaymentScreen::~PaymentScreen() = default;

// Changes how long a tick lasts, not how many there are, so the whole wait becomes shorter or
// longer with it.
void PaymentScreen::setTickInterval(std::chrono::milliseconds interval) {
    countdownTimer_.setInterval(interval);
}

void PaymentScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget receives a show event each time it is shown again. The flag keeps later ones from
    // rebuilding the page in the middle of a payment.
    if (argumentRead_) return;
    argumentRead_ = true;
    readArgument();
}

// Turns the route's argument into summary_ and builds the page. Without a route or a fitting
// argument it returns early and the loading ring stays.
void PaymentScreen::readArgument() {
    const kv::Route* route = kv::Route::of(this);
    const QVariant argument = route ? route->settings().arguments : QVariant();
    // canConvert() is also true for types that merely convert to the summary, so the second test
    // insists on the exact type.
    if (!argument.canConvert<PurchaseItemSummary>() ||
        argument.metaType() != QMetaType::fromType<PurchaseItemSummary>())
        return;
    summary_ = argument.value<PurchaseItemSummary>();
    // The account's phone number is only a starting value; a number that is already set is not
    // replaced by it.
    if (phoneNumber_.isEmpty()) {
        const std::optional<Users> user = app_.holder<UserProvider>().currentUser();
        if (user && !user->phone.isEmpty()) phoneNumber_ = user->phone;
    }
    build();
}

// Formats whole shillings with two decimals, so 1500 becomes "KES 1500.00".
QString PaymentScreen::amountText(qint64 amount) {
    return QStringLiteral("KES ") + QString::number(double(amount), 'f', 2);
}

QString PaymentScreen::calculateTotal() const {
    return amountText(summary_ ? summary_->amount() : 0);
}

// Replaces the loading ring with the page. It needs summary_ to be set, as it reads it without a
// test, and it assigns card_, entry_ and payButton_, which refresh() relies on.
void PaymentScreen::build() {
    // A widget accepts a new layout only after the old one is gone, and deleting a layout leaves
    // its widgets alive, so these are deleted separately. Only direct children are listed: each of
    // them deletes its own descendants, and a recursive list would hold pointers to widgets
    // already freed.
    delete layout();
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new RoundedBox(kv::ColorRole::surface, std::nullopt, 0, this);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 16, 0);
    barRow->setSpacing(4);
    TVFocusWrapper::Options back;
    back.onTap = [this] { close(); };
    back.focusedScale = 1.05;
    back.borderRadius = 12;
    auto* arrow = new TVFocusWrapper(
        std::make_unique<kv::IconView>(QStringLiteral("arrow_back"), kv::ColorRole::onSurface, 24),
        back, bar);
    arrow->setObjectName(QStringLiteral("paymentBack"));
    arrow->setFixedSize(48, 48);
    barRow->addWidget(arrow);
    barRow->addWidget(PaymentParts::text(QStringLiteral("Complete Payment"),
                                         kv::TextRole::titleLarge, bar, std::nullopt, true),
                      1);
    column->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("paymentScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("paymentContent"));
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 24);
    body->setSpacing(16);
    const PurchaseItemSummary& summary = *summary_;
    // A missing discount stays missing instead of turning into "0", so the card can tell the two
    // apart.
    card_ = new PurchaseSummaryCard(
        {.title = toTitleCase(summary.itemName),
         .typeLabel = QString(enumName(summary.itemType)),
         .subtotal = QString::number(summary.price),
         .imagePath = summary.imageUrl,
         .discount =
             summary.discount ? std::optional(QString::number(*summary.discount)) : std::nullopt,
         .imageStore = summary.imageCache,
         .isSubscription = summary.isSubscription},
        content);
    body->addWidget(card_);
    entry_ = new MpesaFlowWidget(
        [this](const QString& number) {
            // A number that turns invalid arrives as an empty text. Storing it makes
            // processPayment() ask for a number instead of using the previous one. Any report also
            // removes the last message, which belonged to the earlier entry.
            phoneNumber_ = number;
            statusMessage_.reset();
            refresh();
        },
        phoneNumber_,
        [this] { kv::detach(QStringLiteral("payment check"), checkPaymentStatusManually()); },
        content);
    body->addWidget(entry_);

    payButton_ = new kv::Button(QString(), kv::ButtonVariant::filled);
    payButton_->setObjectName(QStringLiteral("paymentPay"));
    payButton_->setMinimumHeight(48);
    // The button's click and the focus wrapper's tap share this closure. The wrapper calls it
    // directly and not through the button, so the enabled state has to be tested here.
    const auto pay = [this] {
        if (payButton_->isEnabled()) kv::detach(QStringLiteral("payment"), processPayment());
    };
    connect(payButton_, &QPushButton::clicked, this, pay);
    TVFocusWrapper::Options payFocus;
    payFocus.onTap = pay;
    payFocus.focusedScale = 1.05;
    payFocus.borderRadius = 12;
    // The wrapper takes ownership of the button, and payButton_ remains as a plain pointer for
    // refresh() and the closure above.
    body->addWidget(new TVFocusWrapper(std::unique_ptr<QWidget>(payButton_), payFocus, content));
    body->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    refresh();
}

// Copies the state into the panel and the pay button. The first test matters because a theme
// switch can call this while only the loading ring exists.
void PaymentScreen::refresh() {
    if (!summary_ || !entry_) return;
    entry_->setProgress(isProcessing_, isWaitingForPin_, countdown_, statusMessage_);
    // Waiting for the PIN does not disable the button, so the viewer can send another push during
    // the wait. Only a request under way or a completed payment blocks it.
    payButton_->setEnabled(!isProcessing_ && !paymentCompleted_);
    if (isProcessing_) {
        payButton_->setIcon(QIcon());
        payButton_->setLabel(QStringLiteral("Processing..."));
    } else {
        payButton_->setIcon(kv::makeIcon(QStringLiteral("payment"),
                                         kv::ColorRef(kv::ColorRole::onPrimary).resolve(), 20));
        payButton_->setLabel(QStringLiteral("Pay ") + calculateTotal());
    }
    payButton_->setBusy(isProcessing_);
}

// Sends the push and, once the reply is in, moves the screen from sending to waiting. Failures
// thrown on the way end up in statusMessage_.
QCoro::Task<> PaymentScreen::processPayment() {
    if (!summary_ || isProcessing_ || paymentCompleted_) co_return;
    if (phoneNumber_.isEmpty()) {
        statusMessage_ = QStringLiteral("Please enter a valid M-Pesa number");
        refresh();
        co_return;
    }
    // Set before the first co_await, so a second press during the request returns at the guard
    // above instead of sending another push.
    isProcessing_ = true;
    statusMessage_.reset();
    refresh();
    kv::Mounted mounted(this);
    // The follower sends the push, so a checkout started here is followed after this screen
    // has gone.
    QPointer<PaymentFollower> follower(&app_.holder<PaymentFollower>());
    // The copy lives in the coroutine and does not depend on the screen, which may be destroyed
    // during the wait.
    const PurchaseItemSummary summary = *summary_;
    try {
        auto push = follower->startCheckout(summary, phoneNumber_, double(summary.amount()));
        const QJsonObject reply = co_await std::move(push);
        // Once the screen is gone no member may be touched, so this test comes before the first
        // use of the reply.
        if (!mounted) co_return;
        // An id that is missing or not a string is stored as no id, which startStatusListener()
        // then passes on as an empty text.
        const QJsonValue id = reply.value(QStringLiteral("CheckoutRequestID"));
        checkoutRequestId_ = id.isString() ? std::optional(id.toString()) : std::nullopt;
        isProcessing_ = false;
        isWaitingForPin_ = true;
        // startCountdown() only restarts the timer, so the number has to be reset here; otherwise
        // a second attempt would carry on from where the first one stopped.
        countdown_ = kCountdownSeconds;
        refresh();
        startCountdown();
        // Throws for a reply without an id, after the countdown has started.
        startStatusListener();
    } catch (const std::exception& error) {
        // The exception may also arrive after the screen has gone, so the same test guards the
        // members here.
        if (!mounted) co_return;
        isProcessing_ = false;
        const QString message =
            QStringLiteral("STK Push failed: ") + QString::fromUtf8(error.what());
        statusMessage_ = message;
        kv::log(message);
        refresh();
    }
}

void PaymentScreen::startCountdown() {
    countdownTimer_.stop();
    countdownTimer_.start();
}

void PaymentScreen::startStatusListener() {
    // The watch of an earlier attempt is dropped first, so that its result cannot be taken for the
    // outcome of the new checkout.
    statusSubscription_.cancel();
    // The follower's watch of the result document, so a payment is polled once. Its errors
    // are not shown: the wait runs on to its time-out.
    statusSubscription_ = app_.holder<PaymentFollower>().watch(
        checkoutRequestId_.value_or(QString()), this,
        [this](const DocumentSnapshot& snapshot) { onStatus(snapshot); });
}

// Ends the watch, the timer and the waiting flag together. It does not update the widgets: callers
// first set any message they have and then call refresh().
void PaymentScreen::stopWaiting() {
    statusSubscription_.cancel();
    countdownTimer_.stop();
    isWaitingForPin_ = false;
}

// Reads the error code from the numeric types listed here and returns nothing for the rest. A
// string such as "1032" is not parsed, so it leads to the general failure text.
std::optional<qint64> PaymentScreen::errorCodeOf(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            return value.toLongLong();
        case QMetaType::Double: {
            // 1032.0 gives 1032, while 1032.5 gives nothing. The limit of 9.0e15 lies just below 2
            // to the power of 53, up to which a double holds every whole number exactly, and it
            // keeps the conversion to qint64 in range.
            const double number = value.toDouble();
            // Only a whole number in range reads as a code.
            if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e15)
                return qint64(number);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

QString PaymentScreen::failureMessage(std::optional<qint64> code) {
    // A switch needs a plain integer, so a missing code becomes the smallest qint64. No case uses
    // that value, and it falls through to the general text.
    switch (code.value_or(std::numeric_limits<qint64>::min())) {
        case 1037:
            return QStringLiteral(
                "Request timed out. Please keep your phone active and try again.");
        case 1032:
            return QStringLiteral("You cancelled the M-Pesa payment request.");
        case 1:
            return QStringLiteral("Insufficient funds in your M-Pesa account.");
        default:
            return QStringLiteral("Payment failed. Please try again.");
    }
}

// Handles each snapshot from the watch. Only "COMPLETED" and "FAILED" end the wait; a document
// that does not exist yet or has another status leaves the countdown running.
void PaymentScreen::onStatus(const DocumentSnapshot& snapshot) {
    if (!snapshot.exists) return;
    const QString status = statusOf(snapshot);
    if (status == QLatin1String("COMPLETED")) {
        // Stopping first cancels the watch, so later snapshots of the same document do not start
        // the success path again.
        stopWaiting();
        refresh();
        kv::detach(QStringLiteral("payment success"), showPaymentSuccess(snapshot.data));
    } else if (status == QLatin1String("FAILED")) {
        const std::optional<qint64> code =
            errorCodeOf(snapshot.data.value(QStringLiteral("errorCode")));
        stopWaiting();
        kv::log(QStringLiteral("Error payment: %1")
                    .arg(code ? QString::number(*code) : QStringLiteral("null")));
        // Set after stopWaiting() and before refresh(), so the status box disappears and the
        // reason appears in one update.
        statusMessage_ = failureMessage(code);
        refresh();
    }
}

// Reads the result document once, on the viewer's request, while the watch carries on beside it.
// It also works after a time-out, because the checkout id is kept.
QCoro::Task<> PaymentScreen::checkPaymentStatusManually() {
    // Until a push reply has supplied an id there is no document to ask for.
    if (!checkoutRequestId_) co_return;
    kv::Mounted mounted(this);
    try {
        auto read = paymentService_->getPaymentStatus(*checkoutRequestId_);
        const DocumentSnapshot snapshot = co_await std::move(read);
        if (!mounted) co_return;
        if (!snapshot.exists) {
            showSnackBar(QStringLiteral("No payment status found yet."));
        } else if (statusOf(snapshot) == QLatin1String("COMPLETED")) {
            // The watch may report the same success. It is cancelled here, and if it came first,
            // the guard in showPaymentSuccess() turns this second call away.
            stopWaiting();
            refresh();
            kv::detach(QStringLiteral("payment success"), showPaymentSuccess(snapshot.data));
        } else {
            // Failures are the listener's to report.
            showSnackBar(QStringLiteral("Payment still processing..."));
        }
    } catch (const std::exception& error) {
        if (!mounted) co_return;
        showSnackBar(QStringLiteral("Error checking status: ") + QString::fromUtf8(error.what()));
    }
}

// Stores the purchase, shows the success dialog and acts on the button chosen there. The result is
// taken by value because the coroutine outlives the snapshot it came from.
QCoro::Task<> PaymentScreen::showPaymentSuccess(QVariantMap result) {
    if (paymentCompleted_ || !summary_) co_return;
    // Set before the first co_await, so that a second report of success returns at the line above
    // and one payment opens one dialog. It also disables the pay button while the purchase is
    // being stored.
    paymentCompleted_ = true;
    isWaitingForPin_ = false;
    // A late success replaces the time-out text.
    statusMessage_.reset();
    refresh();
    kv::Mounted mounted(this);
    const PurchaseItemSummary summary = *summary_;
    QPointer<PaymentFollower> follower(&app_.holder<PaymentFollower>());
    // Recorded once, by whichever of this screen and the follower comes first; the dialog
    // shows only once the purchase is stored.
    auto record =
        follower->recordSuccess(checkoutRequestId_.value_or(QString()), summary, std::move(result));
    const PaymentFollower::Outcome outcome = co_await std::move(record);
    if (!mounted) co_return;
    if (!outcome.purchase) {
        // Nothing was stored: the viewer may pay again.
        paymentCompleted_ = false;
        // A refused purchase gets the general failure text. Otherwise the message says that the
        // payment was received and adds the reason it was not saved.
        statusMessage_ = outcome.refused
                             ? failureMessage(std::nullopt)
                             : QStringLiteral("Payment received but not saved: ") + outcome.reason;
        refresh();
        co_return;
    }
    // Kept in a member because downloadReceipt() needs it after the dialog has closed; a purchase
    // without receipt data gives an empty id.
    transactionId_ = outcome.purchase->receiptData.value_or(QString());

    PaymentSuccessDialog::Options options;
    options.transactionId = transactionId_;
    options.amount = calculateTotal();
    options.itemName = toTitleCase(summary.itemName);
    kv::DialogOptions dialogOptions;
    // A tap outside must not close the dialog, so the viewer leaves it by a deliberate choice.
    dialogOptions.barrierDismissible = false;
    dialogOptions.style.radius = 16;
    // Phone-sized windows keep room for both buttons' labels.
    dialogOptions.style.inset = QMargins(16, 24, 16, 24);
    auto shown = kv::showDialog(
        this,
        [options](const kv::RouteSettings&) -> std::unique_ptr<QWidget> {
            // The buttons close the dialog with their choice; the screen acts on it.
            auto dialog = std::make_shared<QPointer<QWidget>>();
            // The dialog is built with these closures, yet they need the dialog to find its
            // navigator. They therefore share a slot that is filled once the dialog exists. The
            // QPointer in it turns null when the dialog is destroyed, and a late press then does
            // nothing.
            const auto closeWith = [dialog](const QString& choice) {
                if (kv::Navigator* navigator = *dialog ? kv::Navigator::of(*dialog) : nullptr)
                    navigator->pop(choice);
            };
            PaymentSuccessDialog::Options shown = options;
            shown.onWatchNow = [closeWith] { closeWith(QStringLiteral("watch")); };
            shown.onReceipt = [closeWith] { closeWith(QStringLiteral("receipt")); };
            auto made = std::make_unique<PaymentSuccessDialog>(shown);
            *dialog = made.get();
            return made;
        },
        dialogOptions);
    const QVariant choice = co_await std::move(shown);
    if (!mounted) co_return;
    // A dialog closed without a choice gives an empty text, which matches neither branch, so the
    // screen stays open with the payment marked as completed.
    if (choice.toString() == QLatin1String("watch")) {
        close();
    } else if (choice.toString() == QLatin1String("receipt")) {
        downloadReceipt();
    }
}

// Opens the receipt with the stored transaction id, the total and the current date, written day
// first and without leading zeros. Without a signed-in user, the name reads "Customer".
void PaymentScreen::downloadReceipt() {
    if (!summary_) return;
    const std::optional<Users> user = app_.holder<UserProvider>().currentUser();
    const QDateTime now = QDateTime::currentDateTime();
    ReceiptDialog::Options options{
        .transactionId = transactionId_,
        .amount = calculateTotal(),
        .itemName = summary_->itemName,
        .date = now.date().toString(QStringLiteral("d/M/yyyy")),
        .customer = user ? user->displayName : QStringLiteral("Customer")};
    kv::DialogOptions dialogOptions;
    dialogOptions.paintSurface = false;
    dialogOptions.style.radius = 20;
    dialogOptions.style.inset = QMargins(16, 24, 16, 24);
    kv::detach(QStringLiteral("receipt"),
               kv::showDialog(
                   this,
                   [options](const kv::RouteSettings&) -> std::unique_ptr<QWidget> {
                       return std::make_unique<ReceiptDialog>(options);
                   },
                   dialogOptions));
}

void PaymentScreen::showSnackBar(const QString& message) {
    // Every answer of the manual read but a success is an error to the viewer who said "I
    // Have Paid"; a success opens the dialog instead of a message.
    PaymentParts::showSnackBar(kv::Messenger::of(this), message, PaymentParts::BarKind::error,
                               this);
}

// Serves both the back arrow and the "watch" choice. Without a navigator above the screen it does
// nothing.
void PaymentScreen::close() {
    if (kv::Navigator* navigator = kv::Navigator::of(this)) navigator->pop();
}
