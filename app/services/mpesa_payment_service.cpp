/*
 * Sends a payment request to the backend and reads the document in which its result appears.
 * initiateStkPush() posts a hand-built JSON body with the user's ID token; the caller takes the
 * checkout id from the reply and gives it to streamPaymentStatus() or getPaymentStatus(), which
 * both turn it into a path under the signed-in user. The auth and Firestore objects come from the
 * options or, at each use, from the plugin registry.
 */
#include "app/services/mpesa_payment_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <stdexcept>

#include "app/services/backend_http.h"
#include "platform/config/deployment_choice.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/firebase/auth/id_token_bearer.h"
#include "toolkit/engine/plugin_registry.h"

namespace {

// QJsonDocument writes only arrays and objects, so the text is wrapped in an array for its
// escaping and the two brackets are cut off: ["a"] becomes "a" with its quotes.
QByteArray jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Shortest round-trip digits, with ".0" added to whole numbers so the backend reads a double.
QByteArray jsonDouble(double value) {
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(value)) throw std::invalid_argument("The amount must be a finite number");
    QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    // An exponent already marks a double: 1e+20 stays as it is, since 1e+20.0 would be invalid
    // JSON.
    if (!text.contains('.') && !text.contains('e')) text += ".0";
    return text;
}

}  // namespace

MpesaPaymentService::MpesaPaymentService(Options options)
    : options_(std::move(options)), network_(std::make_unique<QNetworkAccessManager>()) {
    if (options_.paymentUrl.isEmpty()) options_.paymentUrl = QUrl(kv::deployment::paymentUrl());
}

kv::firebase::Authentication& MpesaPaymentService::auth() const {
    if (options_.auth) return *options_.auth;
    return kv::PluginRegistry::instance().get<kv::firebase::Authentication>();
}

std::shared_ptr<kv::firebase::BearerTokens> MpesaPaymentService::idTokens() const {
    return std::make_shared<kv::firebase::IdTokenBearer>(
        options_.auth ? options_.auth
                      : kv::PluginRegistry::instance().find<kv::firebase::Authentication>());
}

kv::firebase::Firestore& MpesaPaymentService::db() const {
    if (options_.db) return *options_.db;
    return kv::PluginRegistry::instance().get<kv::firebase::Firestore>();
}

QByteArray MpesaPaymentService::stkPushBody(const PurchaseItemSummary& summary,
                                            const QString& phone, double amount) {
    // Only plus signs and spaces go: "+254 700 000 000" is sent as "254700000000", while other
    // characters stay.
    QString digits = phone;
    digits.remove(u'+').remove(u' ');
    // A subscription is named as such whatever its itemType says.
    const QString itemType = summary.isSubscription ? QStringLiteral("Subscription")
                                                    : QString(enumName(summary.itemType));
    return "{\"phone\":" + jsonString(digits) + ",\"amount\":" + jsonDouble(amount) +
           ",\"item_type\":" + jsonString(itemType) + ",\"item_id\":" + jsonString(summary.itemId) +
           ",\"item_name\":" + jsonString(summary.itemName) + "}";
}

// The parameters are taken by value because the coroutine still needs them after the caller's own
// may have gone.
QCoro::Task<QJsonObject> MpesaPaymentService::initiateStkPush(PurchaseItemSummary summary,
                                                              QString phone, double amount) {
    if (!auth().currentUser()) throw std::runtime_error("User not authenticated");
    BackendRequest request;
    request.url = options_.paymentUrl;
    request.body = stkPushBody(summary, phone, amount);
    // Expires with the service. After the wait it is the only thing that tells whether members may
    // still be touched, so it is a local copy and is tested first.
    const std::weak_ptr<int> alive = lifetime_;
    const BackendReply reply = co_await postWithIdToken(*network_, std::move(request), idTokens());
    if (alive.expired()) throw std::runtime_error("The payment service was closed");
    if (reply.status != 200 && reply.status != 201)
        throw std::runtime_error(
            ("Failed to initiate STK Push: " + reply.replyData()).toStdString());
    co_return reply.jsonObject();
}

QString MpesaPaymentService::resultPath(const QString& checkoutRequestId) const {
    const auto user = auth().currentUser();
    if (!user) throw std::runtime_error("User not authenticated");
    // An empty id would name the collection, not a document; the id is never made up here.
    if (checkoutRequestId.isEmpty())
        throw std::invalid_argument("The backend's reply carried no CheckoutRequestID");
    // A slash would add path segments: "a/b" would name something below the document "a".
    if (checkoutRequestId.contains(u'/'))
        throw std::invalid_argument("A CheckoutRequestID cannot hold \"/\"");
    return QStringLiteral("users/%1/payments/%2").arg(user->uid, checkoutRequestId);
}

// Not a coroutine, so a bad id or a missing user throws at the call itself and `onError` is not
// used for it.
kv::firebase::Subscription MpesaPaymentService::streamPaymentStatus(
    const QString& checkoutRequestId, QObject* context, SnapshotCallback onSnapshot,
    ErrorCallback onError) {
    return db().watchDocument(resultPath(checkoutRequestId), context, std::move(onSnapshot),
                              std::move(onError), options_.pollInterval);
}

// The same path errors arrive here through the task, when it is awaited.
QCoro::Task<kv::firebase::DocumentSnapshot> MpesaPaymentService::getPaymentStatus(
    QString checkoutRequestId) {
    auto read = db().getDocument(resultPath(checkoutRequestId));
    co_return co_await std::move(read);
}
