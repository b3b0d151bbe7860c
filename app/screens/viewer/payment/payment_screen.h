#pragma once

// The checkout of one item ("/payment-screen", argument a PurchaseItemSummary): the summary
// card, the M-Pesa number entry and the pay button. Paying sends an STK push through the
// app's payment follower, then follows the result document the backend writes through the
// follower's watch of it, under a 60-second countdown, with a manual re-read. A success is
// recorded once (the follower keeps that promise, also when this screen is gone) and opens
// the success dialog once the purchase is stored; the record, the dialog and the receipt show
// its one transaction id. Any other argument shows only a progress ring.

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "app/core/screen_context.h"
#include "app/models/ui/purchase_item_summary.h"
#include "platform/firebase/core/subscription.h"
#include "platform/firebase/firestore/document_snapshot.h"

class MpesaFlowWidget;
class MpesaPaymentService;
class PurchaseSummaryCard;
namespace kv {
class Button;
}

class PaymentScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCountdownSeconds = 60;

    explicit PaymentScreen(QWidget* parent = nullptr);
    ~PaymentScreen() override;

    // "KES " and the amount with two decimals.
    [[nodiscard]] static QString amountText(qint64 amount);
    // The text for a failed payment's "errorCode": an integer, or a double holding one;
    // anything else is no code.
    [[nodiscard]] static std::optional<qint64> errorCodeOf(const QVariant& value);
    [[nodiscard]] static QString failureMessage(std::optional<qint64> code);

    // The pay button's action.
    QCoro::Task<> processPayment();
    // "I Have Paid - Refresh Status".
    QCoro::Task<> checkPaymentStatusManually();
    // Opens the receipt of the payment just made.
    void downloadReceipt();

    // The countdown's step; a second unless a test shortens it.
    void setTickInterval(std::chrono::milliseconds interval);

    [[nodiscard]] std::optional<PurchaseItemSummary> summary() const { return summary_; }
    [[nodiscard]] QString phoneNumber() const { return phoneNumber_; }
    [[nodiscard]] bool isProcessing() const { return isProcessing_; }
    [[nodiscard]] bool isWaitingForPin() const { return isWaitingForPin_; }
    [[nodiscard]] int countdown() const { return countdown_; }
    [[nodiscard]] std::optional<QString> checkoutRequestId() const { return checkoutRequestId_; }
    [[nodiscard]] bool paymentCompleted() const { return paymentCompleted_; }
    [[nodiscard]] std::optional<QString> statusMessage() const { return statusMessage_; }
    [[nodiscard]] QString transactionId() const { return transactionId_; }
    [[nodiscard]] bool isListening() const { return statusSubscription_.active(); }
    [[nodiscard]] MpesaFlowWidget* entry() const { return entry_; }
    [[nodiscard]] PurchaseSummaryCard* card() const { return card_; }
    [[nodiscard]] kv::Button* payButton() const { return payButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readArgument();
    void build();
    void refresh();
    [[nodiscard]] QString calculateTotal() const;
    void startCountdown();
    void startStatusListener();
    void onStatus(const kv::firebase::DocumentSnapshot& snapshot);
    void stopWaiting();
    // `result`: the fields of the result document that said "COMPLETED".
    QCoro::Task<> showPaymentSuccess(QVariantMap result);
    void showSnackBar(const QString& message);
    void close();

    ScreenContext& app_;
    std::optional<PurchaseItemSummary> summary_;
    std::unique_ptr<MpesaPaymentService> paymentService_;
    QString phoneNumber_;
    bool isProcessing_ = false;
    bool isWaitingForPin_ = false;
    int countdown_ = kCountdownSeconds;
    std::optional<QString> checkoutRequestId_;
    kv::firebase::Subscription statusSubscription_;
    QTimer countdownTimer_;
    bool paymentCompleted_ = false;
    std::optional<QString> statusMessage_;
    // The stored purchase's receipt data, once a success is stored.
    QString transactionId_;
    bool argumentRead_ = false;

    MpesaFlowWidget* entry_ = nullptr;
    PurchaseSummaryCard* card_ = nullptr;
    kv::Button* payButton_ = nullptr;
};
