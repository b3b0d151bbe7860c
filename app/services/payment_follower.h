#pragma once

// Follows the M-Pesa checkouts the signed-in user starts for as long as the app runs, so a
// payment that completes after the viewer has left the payment screen is still recorded.
// Each checkout is watched (its result document users/{uid}/payments/{id}) until it
// completes, fails, or the time limit passes. A success is recorded exactly once per
// checkout, whether this follower or the payment screen sees it first: the premium upgrade
// for the premium plans, one flash-sale subscriber, then the purchase record.
//
// Owned by the app scope. It belongs to the signed-in user: a sign-out or a change of user
// drops every checkout it follows, and it records nothing for a user who is not the one
// signed in.

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

#include "app/models/identity/purchases.h"
#include "app/models/ui/purchase_item_summary.h"
#include "app/services/mpesa_payment_service.h"
#include "platform/firebase/core/subscription.h"

class UserProvider;
class UserPurchasesProvider;

class PaymentFollower : public QObject {
    Q_OBJECT
public:
    // Long enough for a viewer to find the phone and enter the PIN; an STK push expires sooner.
    static constexpr std::chrono::milliseconds kTimeLimit = std::chrono::minutes(10);

    struct Options {
        // The registered plugin when null.
        std::shared_ptr<kv::firebase::Authentication> auth;
        MpesaPaymentService::Options payments;
        std::chrono::milliseconds timeLimit = kTimeLimit;
    };

    PaymentFollower(UserProvider& users, UserPurchasesProvider& purchases, Options options,
                    QObject* parent = nullptr);
    ~PaymentFollower() override;

    // Sends the STK push and gives the backend's reply; a reply with a "CheckoutRequestID"
    // is followed from then on, also when the caller has gone. Fails as
    // MpesaPaymentService::initiateStkPush does.
    QCoro::Task<QJsonObject> startCheckout(PurchaseItemSummary summary, QString phone,
                                           double amount);

    // Records the success of checkout `checkoutRequestId` of the signed-in user unless it has
    // been recorded already; true when this call recorded it. Completes once the premium
    // upgrade and the subscriber count have ended and the purchase is stored, also for a
    // caller that found the recording under way. Never fails.
    QCoro::Task<bool> recordSuccess(QString checkoutRequestId, PurchaseItemSummary summary);

    // The purchase a success of `summary` stores: paid now, the amount to pay, "KES",
    // "M-PESA", complete, "TXN" and the epoch milliseconds.
    [[nodiscard]] static Purchases purchaseFor(const PurchaseItemSummary& summary);
    // "premium_sub_monthly" and "premium_flash_sale".
    [[nodiscard]] static bool isPremiumPlan(const QString& itemId);

    [[nodiscard]] QStringList following() const { return pending_.keys(); }
    [[nodiscard]] bool isRecorded(const QString& checkoutRequestId) const {
        return recorded_.contains(checkoutRequestId);
    }

Q_SIGNALS:
    // A checkout's success was stored.
    void recorded(const QString& checkoutRequestId);
    // A recording has ended, stored or not (wakes a second caller).
    void recordingEnded(const QString& checkoutRequestId);
    // Nothing listens for it; the scope's holders all have one.
    void changed();

private:
    struct Pending {
        PurchaseItemSummary summary;
        QString uid;
        kv::firebase::Subscription subscription;
        std::unique_ptr<QTimer> deadline;
    };

    void follow(const QString& checkoutRequestId, const PurchaseItemSummary& summary,
                const QString& uid);
    void stop(const QString& checkoutRequestId);
    void onUserChanged(const std::optional<QString>& uid);
    [[nodiscard]] std::optional<QString> signedInUid() const;
    kv::firebase::Authentication* auth() const;

    QPointer<UserProvider> users_;
    QPointer<UserPurchasesProvider> purchases_;
    Options options_;
    MpesaPaymentService payments_;
    QHash<QString, std::shared_ptr<Pending>> pending_;
    // Checkouts of the signed-in user whose success is recorded (or being recorded).
    QSet<QString> recorded_;
    // The checkouts whose recording is under way.
    QSet<QString> recording_;
    std::optional<QString> uid_;
    kv::firebase::Subscription authState_;
};
