/*
 * Lays out the confirmation shown after a payment and hands the way on to two callbacks. The
 * constructor builds everything once from the options: badge, title, message, detail rows and a
 * button row whose clicks and wrapper taps run the same callback. The rows are added through one
 * helper that also records each full value, so the list the accessor returns follows the order on
 * screen. The first show moves the keyboard focus to the "Watch Now" wrapper, and later shows
 * leave the focus alone.
 */
#include "app/screens/viewer/payment/payment_success_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/screens/viewer/payment/payment_parts.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "toolkit/ui/controls/button.h"
#include "toolkit/ui/controls/icon_view.h"
#include "toolkit/ui/theme/style_sheet.h"

using kv::ColorRef;
using kv::ColorRole;
using kv::TextRole;

namespace {

const QColor kSuccessGreen = QColor::fromRgba(PaymentParts::kSuccessGreen);

// A button in a focus wrapper that runs the same action from the keyboard.
TVFocusWrapper* focusable(kv::Button* button, const std::function<void()>& action,
                          QWidget* parent) {
    // The button is also the connection's context object, so the lambda and its copy of the action
    // go when the button is destroyed. An empty std::function throws when called, hence the test
    // here and in onTap: a dialog given no callback has a button that does nothing.
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action) action();
    });
    TVFocusWrapper::Options options;
    options.onTap = [action] {
        if (action) action();
    };
    options.focusedScale = 1.05;
    options.borderRadius = 12;
    // Ownership of the button passes to the wrapper here. The raw pointers the dialog keeps are
    // for access only and must not be deleted.
    auto* wrapper = new TVFocusWrapper(std::unique_ptr<QWidget>(button), options, parent);
    // Shares of the row by the layout's stretch, not by the labels' lengths.
    wrapper->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return wrapper;
}

}  // namespace

// The parameter is moved into options_, so everything below has to read options_; the parameter's
// strings and callbacks may be empty by then.
PaymentSuccessDialog::PaymentSuccessDialog(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setMinimumWidth(320);
    setMaximumWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);

    auto* badge = new RoundedBox(ColorRef::fixed(kv::withOpacity(kSuccessGreen, 0.15)),
                                 std::nullopt, 40, this);
    badge->setFixedSize(80, 80);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(
        new kv::IconView(QStringLiteral("check_circle"), ColorRef::fixed(kSuccessGreen), 48, badge),
        0, Qt::AlignCenter);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    QLabel* title = PaymentParts::text(QStringLiteral("Payment Successful!"),
                                       TextRole::headlineSmall, this, std::nullopt, true);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(kv::cssColor(kSuccessGreen)));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(8);
    // The text is kept in a member as well as in the label, so message() returns it without
    // searching the widgets.
    message_ = QStringLiteral(
                   "Your payment has been processed successfully. You now have access to "
                   "\"%1\".")
                   .arg(options_.itemName);
    QLabel* message =
        PaymentParts::text(message_, TextRole::bodyMedium, this, ColorRole::onSurfaceVariant);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignHCenter);
    column->addWidget(message);
    column->addSpacing(20);

    auto* details = new RoundedBox(ColorRef(ColorRole::onSurface, 0.04),
                                   ColorRef(ColorRole::outline, 0.5), 8, this);
    auto* rows = new QVBoxLayout(details);
    rows->setContentsMargins(14, 12, 14, 12);
    rows->setSpacing(8);
    // A default QDate is invalid, so callers that leave the field out get the current date, while
    // a caller that sets it gets a fixed and repeatable row.
    const QDate today = options_.today.isValid() ? options_.today : QDate::currentDate();
    // The order of these four calls is also the order of detailValues(), so moving a row changes
    // what its readers find at each index.
    rows->addWidget(buildDetailRow(QStringLiteral("Transaction ID"), options_.transactionId));
    rows->addWidget(buildDetailRow(QStringLiteral("Amount Paid"), options_.amount));
    rows->addWidget(buildDetailRow(QStringLiteral("Content"), options_.itemName));
    rows->addWidget(buildDetailRow(QStringLiteral("Date"), dateText(today)));
    column->addWidget(details);
    column->addSpacing(20);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    // Both buttons are made without a parent because focusable() hands them to their wrappers, and
    // those are what the layout receives.
    auto* receipt = new kv::Button(QStringLiteral("Receipt"), kv::ButtonVariant::outlined);
    PaymentParts::setThemedIcon(receipt, QStringLiteral("download"), ColorRole::primary, 18);
    receipt->setMinimumHeight(44);
    receipt_ = receipt;
    auto* watch = new kv::Button(QStringLiteral("Watch Now"), kv::ButtonVariant::filled);
    PaymentParts::setThemedIcon(watch, QStringLiteral("play_arrow"), ColorRole::onPrimary, 18);
    watch->setMinimumHeight(44);
    watchNow_ = watch;
    // The stretches 1 and 2 give "Watch Now" about twice the width of "Receipt". At the full 440
    // width the margins leave 392 and the spacing 380, so roughly 127 and 253.
    buttons->addWidget(focusable(receipt, options_.onReceipt, this), 1);
    buttons->addWidget(focusable(watch, options_.onWatchNow, this), 2);
    column->addLayout(buttons);
}

QWidget* PaymentSuccessDialog::buildDetailRow(const QString& label, const QString& value) {
    auto* rowWidget = new QWidget(this);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(
        PaymentParts::text(label, TextRole::bodySmall, rowWidget, ColorRole::onSurfaceVariant));
    QLabel* shown = PaymentParts::data(value, 600, 13, rowWidget);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With no minimum width and an Ignored horizontal policy, the label's text length has no say
    // in the layout. A long transaction id or title therefore cannot push the dialog wider, and
    // the stretch below gives the label what the caption leaves.
    shown->setMinimumWidth(0);
    shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Cut at the right edge rather than widening the dialog.
    shown->setText(shown->fontMetrics().elidedText(value, Qt::ElideRight, 230));
    row->addWidget(shown, 1);
    // The uncut value is stored, so detailValues() is complete even where the label shows an
    // ellipsis.
    details_.append(value);
    return rowWidget;
}

QString PaymentSuccessDialog::dateText(const QDate& date) {
    // Upper-case MM is the month in Qt formats; lower-case mm would mean minutes. Day and month
    // are padded, so 5 March starts "05/03/". An invalid date gives an empty string.
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

void PaymentSuccessDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // "Watch Now" takes the focus first, so Return goes on to the title.
    if (!focusedOnce_) {
        // A widget can be shown again after being hidden, and without this flag each show would
        // pull the focus away from the button the user had moved to.
        focusedOnce_ = true;
        if (QWidget* wrapper = watchNow_->parentWidget()) wrapper->setFocus();
    }
}
