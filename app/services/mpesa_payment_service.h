#pragma once

// Starts an M-Pesa STK push through the backend and watches the payment's result
// document users/{uid}/payments/{checkoutRequestId}, which the backend writes. The
// payment screen owns one instance for its lifetime.

#include <QCoroTask>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

#include "app/models/ui/purchase_item_summary.h"
#include "platform/firebase/firestore/firestore.h"

namespace kv::firebase {
class Authentication;
class BearerTokens;
}  // namespace kv::firebase

class MpesaPaymentService {
public:
    using SnapshotCallback = kv::firebase::Firestore::SnapshotCallback;
    using ErrorCallback = kv::firebase::Firestore::ErrorCallback;

    struct Options {
        // The registered plugins when null.
        std::shared_ptr<kv::firebase::Authentication> auth;
        std::shared_ptr<kv::firebase::Firestore> db;
        // The compiled-in backend route when empty.
        QUrl paymentUrl;
        // REST has no listen: the result document is read this often.
        std::chrono::milliseconds pollInterval = std::chrono::seconds(2);
    };

    MpesaPaymentService() : MpesaPaymentService(Options{}) {}
    explicit MpesaPaymentService(Options options);

    // The backend's reply object (holding "CheckoutRequestID"). Fails with "User not
    // authenticated", "Failed to initiate STK Push: <reply>" for a success status other
    // than 200 and 201, or the HTTP client's error.
    QCoro::Task<QJsonObject> initiateStkPush(PurchaseItemSummary summary, QString phone,
                                             double amount);

    // Snapshots of the result document, from before the backend has written it (exists
    // false) until the subscription is cancelled; callbacks run while `context` lives.
    // Throws "User not authenticated" at once without a signed-in user, and
    // std::invalid_argument for an empty id (a reply that carried none).
    [[nodiscard]] kv::firebase::Subscription streamPaymentStatus(const QString& checkoutRequestId,
                                                                 QObject* context,
                                                                 SnapshotCallback onSnapshot,
                                                                 ErrorCallback onError = {});

    // One read of the result document (exists false before the backend has written it).
    // Throws "User not authenticated" without a signed-in user, or the read's error.
    QCoro::Task<kv::firebase::DocumentSnapshot> getPaymentStatus(QString checkoutRequestId);

    // The request body; "amount" keeps a fraction (75 is sent as 75.0).
    [[nodiscard]] static QByteArray stkPushBody(const PurchaseItemSummary& summary,
                                                const QString& phone, double amount);

private:
    kv::firebase::Authentication& auth() const;
    // The signed-in user's ID tokens, renewed once when the backend refuses one.
    std::shared_ptr<kv::firebase::BearerTokens> idTokens() const;
    kv::firebase::Firestore& db() const;
    // users/{uid}/payments/{id} of the signed-in user.
    QString resultPath(const QString& checkoutRequestId) const;

    Options options_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};
