#pragma once

// Follows the M-Pesa checkouts the signed-in user starts for as long as the app runs, so a
// payment that completes after the viewer has left the payment screen is still recorded.
// Each checkout is watched (its result document users/{uid}/payments/{id}) until it
// completes, fails, or the time limit passes; that one watch is shared with the payment
// screen, so a payment costs one poll. A success is recorded exactly once per checkout,
// whether this follower or the payment screen sees it first, and only when the result names
// the checkout's item (and its amount, where the result has one): the premium upgrade for the
// premium plans, one flash-sale subscriber, then the purchase record.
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
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/identity/purchases.h"
#include "app/models/ui/purchase_item_summary.h"
#include "app/services/mpesa_payment_service.h"
#include "platform/firebase/core/subscription.h"
#include "platform/firebase/firestore/document_snapshot.h"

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

    // What became of a checkout's success.
    struct Outcome {
        // The stored purchase; its receipt data is the payment's one transaction id.
        std::optional<Purchases> purchase;
        // The result was not this checkout's success (another item or amount).
        bool refused = false;
        // Why nothing was stored; empty when stored.
        QString reason;
    };

    // Snapshots of checkout `checkoutRequestId`'s result document as this follower's watch
    // reads them (each change once), while it follows the checkout and `context` lives.
    // Throws std::invalid_argument for an empty id (a reply that carried none) and
    // std::runtime_error for a checkout that is not followed.
    [[nodiscard]] kv::firebase::Subscription watch(
        const QString& checkoutRequestId, QObject* context,
        std::function<void(const kv::firebase::DocumentSnapshot&)> onSnapshot);

    // Records the success `result` (the fields of the result document) of checkout
    // `checkoutRequestId` of the signed-in user, unless it has been recorded already.
    // Completes once the premium upgrade and the subscriber count have ended and the purchase
    // is stored; a caller that found the recording under way, or done, gets the same outcome.
    // A result for another item or amount is refused for good; a recording that fails (box
    // errors, purchases of another user) may be tried again. Never fails.
    QCoro::Task<Outcome> recordSuccess(QString checkoutRequestId, PurchaseItemSummary summary,
                                       QVariantMap result);

    // The purchase a success of `summary` stores: paid now, the amount to pay, "KES",
    // "M-PESA", complete, "TXN" and the epoch milliseconds.
    [[nodiscard]] static Purchases purchaseFor(const PurchaseItemSummary& summary);
    // Why `result` is not the success of a checkout of `summary`: an "item_id" that is not
    // the summary's, or an "amount" that is not the amount to pay; none when it is.
    [[nodiscard]] static std::optional<QString> mismatchOf(const QVariantMap& result,
                                                           const PurchaseItemSummary& summary);

    [[nodiscard]] QStringList following() const { return pending_.keys(); }

Q_SIGNALS:
    // A checkout's success was stored.
    void recorded(const QString& checkoutRequestId);
    // A recording has ended, stored or not (wakes a second caller).
    void recordingEnded(const QString& checkoutRequestId);
    // A changed snapshot of a followed checkout's result document (what watch() passes on).
    void snapshotRead(const QString& checkoutRequestId,
                      const kv::firebase::DocumentSnapshot& snapshot);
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
    // The premium upgrade, the subscriber count and the purchase of a claimed success of
    // user `uid`. Never fails.
    QCoro::Task<Outcome> storeSuccess(QString checkoutRequestId, PurchaseItemSummary summary,
                                      QString uid);
    void onUserChanged(const std::optional<QString>& uid);
    [[nodiscard]] std::optional<QString> signedInUid() const;
    kv::firebase::Authentication* auth() const;

    QPointer<UserProvider> users_;
    QPointer<UserPurchasesProvider> purchases_;
    Options options_;
    MpesaPaymentService payments_;
    QHash<QString, std::shared_ptr<Pending>> pending_;
    // Checkouts of the signed-in user whose success is stored, being stored, or refused.
    QSet<QString> recorded_;
    // The checkouts whose recording is under way.
    QSet<QString> recording_;
    // The last outcome of each checkout recorded or refused (what a second caller gets).
    QHash<QString, Outcome> outcomes_;
    std::optional<QString> uid_;
    kv::firebase::Subscription authState_;
};
