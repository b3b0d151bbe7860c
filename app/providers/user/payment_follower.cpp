/*
 * Starts M-Pesa checkouts, watches each one's result document and stores the purchase when it
 * completes. startCheckout passes the reply's id to follow, which keeps a Pending entry with a
 * subscription and a deadline; a COMPLETED snapshot leads through recordSuccess to storeSuccess.
 * recorded_, recording_ and outcomes_ share the checkout id as key and decide whether a caller
 * records, waits or gets an earlier outcome. The object and the signed-in user can both change
 * during a wait, so the coroutines test them again afterwards.
 */
#include "app/providers/user/payment_follower.h"

#include <QDateTime>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "app/models/ui/premium_plans.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "app/services/system_stats_service.h"
#include "platform/async/async.h"
#include "platform/async/next_emission.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/log/log.h"
#include "toolkit/engine/plugin_registry.h"

using kv::firebase::DocumentSnapshot;
using kv::firebase::FirestoreException;

namespace {

MpesaPaymentService::Options paymentOptions(const PaymentFollower::Options& options) {
    MpesaPaymentService::Options out = options.payments;
    // An auth set in the payment options wins; the follower's own only fills the gap.
    if (!out.auth) out.auth = options.auth;
    return out;
}

// The status as the backend wrote it; anything but a text counts as none.
QString statusOf(const DocumentSnapshot& snapshot) {
    // A document without a status gives an invalid variant and so an empty text, which matches
    // neither COMPLETED nor FAILED.
    const QVariant status = snapshot.data.value(QStringLiteral("status"));
    return status.metaType().id() == QMetaType::QString ? status.toString() : QString();
}

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

PaymentFollower::Outcome notStored(const QString& reason) {
    return PaymentFollower::Outcome{std::nullopt, false, reason};
}

// A Firestore number of either kind; none for anything else.
std::optional<double> numberOf(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return value.toDouble();
        default:
            return std::nullopt;
    }
}

}  // namespace

// Members are initialised in declaration order, so options_ has to stay declared before payments_,
// which is built from it. The parameter has been moved from by then.
PaymentFollower::PaymentFollower(UserProvider& users, UserPurchasesProvider& purchases,
                                 Options options, QObject* parent)
    : QObject(parent),
      users_(&users),
      purchases_(&purchases),
      options_(std::move(options)),
      payments_(paymentOptions(options_)) {
    if (kv::firebase::Authentication* authentication = auth()) {
        // Set before subscribing, so that a first notification naming the same user compares equal
        // in onUserChanged and drops nothing.
        uid_ = signedInUid();
        authState_ = authentication->authStateChanges(
            this, [this](const std::optional<kv::firebase::AuthUser>& user) {
                onUserChanged(user ? std::optional<QString>(user->uid) : std::nullopt);
            });
    }
}

PaymentFollower::~PaymentFollower() = default;

kv::firebase::Authentication* PaymentFollower::auth() const {
    if (options_.auth) return options_.auth.get();
    return kv::PluginRegistry::instance().find<kv::firebase::Authentication>().get();
}

std::optional<QString> PaymentFollower::signedInUid() const {
    kv::firebase::Authentication* authentication = auth();
    const auto user = authentication ? authentication->currentUser() : std::nullopt;
    return user ? std::optional<QString>(user->uid) : std::nullopt;
}

std::optional<QString> PaymentFollower::mismatchOf(const QVariantMap& result,
                                                   const PurchaseItemSummary& summary) {
    const QVariant item = result.value(QStringLiteral("item_id"));
    // The item is mandatory: a result without "item_id", or with one that is not a text, is a
    // mismatch too.
    if (item.metaType().id() != QMetaType::QString || item.toString() != summary.itemId) {
        return QStringLiteral("the result names item \"%1\", the checkout was for \"%2\"")
            .arg(item.toString(), summary.itemId);
    }
    const auto amount = result.constFind(QStringLiteral("amount"));
    if (amount == result.constEnd()) return std::nullopt;
    // An amount that is present but not a number is a mismatch. For a checkout of 100, a result of
    // 100.004 passes and 100.01 does not.
    const std::optional<double> paid = numberOf(*amount);
    // Amounts are whole KES: a cent apart is another amount.
    if (!paid || std::fabs(*paid - double(summary.amount())) >= 0.005) {
        return QStringLiteral("the result names amount %1, the checkout was for %2")
            .arg(amount->toString(), QString::number(summary.amount()));
    }
    return std::nullopt;
}

Purchases PaymentFollower::purchaseFor(const PurchaseItemSummary& summary) {
    Purchases purchase;
    purchase.itemId = summary.itemId;
    purchase.itemType = summary.itemType;
    purchase.amount = double(summary.amount());
    purchase.currency = QStringLiteral("KES");
    purchase.paymentMethod = QStringLiteral("M-PESA");
    purchase.purchaseStatus = PurchaseStatus::complete;
    purchase.purchaseDate = QDateTime::currentDateTime();
    // Taken from the clock, so two calls for the same summary can give different receipts.
    // storeSuccess therefore calls this once and returns the very purchase it stored.
    purchase.receiptData = QStringLiteral("TXN%1").arg(QDateTime::currentMSecsSinceEpoch());
    purchase.isDirty = false;
    return purchase;
}

QCoro::Task<QJsonObject> PaymentFollower::startCheckout(PurchaseItemSummary summary, QString phone,
                                                        double amount) {
    QPointer<PaymentFollower> self(this);
    // Read before the push is sent, to be compared with the user signed in when the reply arrives.
    const std::optional<QString> uid = signedInUid();
    auto push = payments_.initiateStkPush(summary, phone, amount);
    const QJsonObject reply = co_await std::move(push);
    if (!self) co_return reply;
    const QString id = reply.value(QStringLiteral("CheckoutRequestID")).toString();
    // A reply that arrives after a sign-out is not followed for the next user.
    if (uid && !id.isEmpty() && signedInUid() == uid) follow(id, summary, *uid);
    co_return reply;
}

void PaymentFollower::follow(const QString& checkoutRequestId, const PurchaseItemSummary& summary,
                             const QString& uid) {
    // An id already watched keeps its entry and its running deadline; one already recorded or
    // refused needs no watch.
    if (recorded_.contains(checkoutRequestId) || pending_.contains(checkoutRequestId)) return;
    auto pending = std::make_shared<Pending>();
    pending->summary = summary;
    pending->uid = uid;
    pending->deadline = std::make_unique<QTimer>();
    pending->deadline->setSingleShot(true);
    pending->deadline->setInterval(options_.timeLimit);
    connect(pending->deadline.get(), &QTimer::timeout, this, [this, checkoutRequestId] {
        kv::log(QStringLiteral("Payment %1: no result in time; no longer followed")
                    .arg(checkoutRequestId));
        stop(checkoutRequestId);
    });
    try {
        pending->subscription = payments_.streamPaymentStatus(
            checkoutRequestId, this,
            [this, checkoutRequestId](const DocumentSnapshot& snapshot) {
                if (!snapshot.exists) return;
                const QString status = statusOf(snapshot);
                // This shared pointer keeps the entry, and with it the subscription and timer,
                // alive until the callback ends, even when a branch below removes it from
                // pending_.
                const auto found = pending_.value(checkoutRequestId);
                if (status == QLatin1String("COMPLETED") && found) {
                    // A QCoro task runs at once up to its first wait, so an accepted success is
                    // claimed before snapshotRead goes out; a listener that calls recordSuccess in
                    // turn finds it taken.
                    kv::detach(QStringLiteral("PaymentFollower record"),
                               recordSuccess(checkoutRequestId, found->summary, snapshot.data));
                } else if (status == QLatin1String("FAILED")) {
                    stop(checkoutRequestId);
                }
                // The screen that waits for this checkout reads the same snapshot.
                Q_EMIT snapshotRead(checkoutRequestId, snapshot);
            },
            [this, checkoutRequestId](const FirestoreException& error) {
                kv::log(QStringLiteral("Payment %1 no longer followed: %2")
                            .arg(checkoutRequestId, errorText(error)));
                stop(checkoutRequestId);
            });
    } catch (const std::exception& error) {
        kv::log(QStringLiteral("Payment %1 cannot be followed: %2")
                    .arg(checkoutRequestId, errorText(error)));
        return;
    }
    // Registered only once the subscription exists: when streamPaymentStatus throws, nothing stays
    // in pending_ and watch() refuses the id.
    pending->deadline->start();
    pending_.insert(checkoutRequestId, std::move(pending));
}

kv::firebase::Subscription PaymentFollower::watch(
    const QString& checkoutRequestId, QObject* context,
    std::function<void(const DocumentSnapshot&)> onSnapshot) {
    if (checkoutRequestId.isEmpty())
        throw std::invalid_argument("The backend's reply carried no CheckoutRequestID");
    if (!pending_.contains(checkoutRequestId))
        throw std::runtime_error(
            QStringLiteral("Payment %1 is not followed").arg(checkoutRequestId).toStdString());
    // The signal carries the snapshots of all followed checkouts, hence the id filter. Snapshots
    // read before this call are not repeated. The connection ends with `context` or through the
    // returned subscription, whichever comes first.
    const QMetaObject::Connection connection =
        connect(this, &PaymentFollower::snapshotRead, context,
                [checkoutRequestId, onSnapshot = std::move(onSnapshot)](
                    const QString& id, const DocumentSnapshot& snapshot) {
                    if (id == checkoutRequestId) onSnapshot(snapshot);
                });
    return kv::firebase::Subscription([connection] { QObject::disconnect(connection); });
}

void PaymentFollower::stop(const QString& checkoutRequestId) {
    // The entry's subscription may be the one whose callback runs now: the poller goes later.
    pending_.remove(checkoutRequestId);
}

void PaymentFollower::onUserChanged(const std::optional<QString>& uid) {
    // A repeated notification for the same user must not drop the checkouts being followed.
    if (uid == uid_) return;
    uid_ = uid;
    // recording_ is left as it is: a recording under way takes its own id out when it ends, and
    // until then a repeated success waits for it instead of starting a second one.
    pending_.clear();
    recorded_.clear();
    outcomes_.clear();
}

QCoro::Task<PaymentFollower::Outcome> PaymentFollower::recordSuccess(QString checkoutRequestId,
                                                                     PurchaseItemSummary summary,
                                                                     QVariantMap result) {
    // The answer when outcomes_ holds nothing for the checkout, or when the follower is gone
    // before the other caller's recording ends.
    const Outcome unknown = notStored(QStringLiteral("the recording did not end"));
    if (checkoutRequestId.isEmpty()) co_return notStored(QStringLiteral("no checkout"));
    // Tested before recorded_, because a checkout being recorded is in both sets and has no
    // outcome of this recording yet.
    if (recording_.contains(checkoutRequestId)) {
        // The other caller is recording it: this one gets its outcome when that has ended.
        QPointer<PaymentFollower> self(this);
        // recordingEnded is emitted for any checkout, so a wake-up may concern another one and the
        // set is tested again.
        while (self && self->recording_.contains(checkoutRequestId))
            co_await kv::nextEmission(this, &PaymentFollower::recordingEnded);
        co_return self ? self->outcomes_.value(checkoutRequestId, unknown) : unknown;
    }
    if (recorded_.contains(checkoutRequestId))
        co_return outcomes_.value(checkoutRequestId, unknown);
    // Nothing is claimed up to here, so a success that finds nobody signed in can be tried again
    // later.
    const std::optional<QString> uid = signedInUid();
    if (!uid) {
        kv::log(
            QStringLiteral("Payment %1 not recorded: nobody is signed in").arg(checkoutRequestId));
        co_return notStored(QStringLiteral("nobody is signed in"));
    }
    if (const std::optional<QString> mismatch = mismatchOf(result, summary)) {
        // Not this checkout's success, whatever its status says; refused for good.
        kv::log(QStringLiteral("Payment %1 not recorded: %2").arg(checkoutRequestId, *mismatch));
        const Outcome refused{std::nullopt, true, *mismatch};
        // With the id in recorded_, follow ignores the checkout and a later call gets this same
        // refusal. The recorded signal is not emitted, since nothing was stored.
        recorded_.insert(checkoutRequestId);
        outcomes_.insert(checkoutRequestId, refused);
        stop(checkoutRequestId);
        co_return refused;
    }
    // Claimed before the first wait, so a second caller finds it taken.
    recorded_.insert(checkoutRequestId);
    // The watch has done its work. Id and summary are this coroutine's own copies, so they outlive
    // the removed entry.
    stop(checkoutRequestId);
    QPointer<PaymentFollower> self(this);
    recording_.insert(checkoutRequestId);
    auto store = storeSuccess(checkoutRequestId, summary, *uid);
    const Outcome outcome = co_await std::move(store);
    if (!self) co_return outcome;
    // The outcome is kept for the callers that wait for it; a recording that stored nothing
    // gives the claim back.
    outcomes_.insert(checkoutRequestId, outcome);
    // Only the claim is given back; the failed outcome stays for the waiting callers until another
    // attempt replaces it.
    if (!outcome.purchase) recorded_.remove(checkoutRequestId);
    // Must come after the outcome is kept and before the signal: a woken caller that still found
    // the id here would wait again, and one without an outcome would get the fallback.
    recording_.remove(checkoutRequestId);
    Q_EMIT recordingEnded(checkoutRequestId);
    if (outcome.purchase) Q_EMIT recorded(checkoutRequestId);
    co_return outcome;
}

QCoro::Task<PaymentFollower::Outcome> PaymentFollower::storeSuccess(QString checkoutRequestId,
                                                                    PurchaseItemSummary summary,
                                                                    QString uid) {
    QPointer<PaymentFollower> self(this);
    // Local copies, so that the steps after a wait need not reach through a follower that may be
    // gone; the shared pointer also keeps the database alive for the count.
    QPointer<UserProvider> users = users_;
    QPointer<UserPurchasesProvider> purchases = purchases_;
    const std::shared_ptr<kv::firebase::Firestore> db = options_.payments.db;

    if (PremiumPlans::isPremiumPlan(summary.itemId) && users) {
        try {
            auto upgrade = users->upgradeToPremium();
            co_await std::move(upgrade);
        } catch (const std::exception& error) {
            // The payment went through: its purchase is still stored.
            kv::log(QStringLiteral("Payment %1: the premium upgrade failed: %2")
                        .arg(checkoutRequestId, errorText(error)));
        }
    }
    // Tested apart from the premium upgrade, so a plan that meets both conditions gets both steps.
    // A failure here is only logged, and the purchase is still stored.
    if (summary.itemId == QLatin1String(PremiumPlans::kFlashSaleId)) {
        try {
            SystemStatsService stats(db);
            auto count = stats.incrementSubscriberCount();
            co_await std::move(count);
        } catch (const std::exception& error) {
            kv::log(QStringLiteral("Failed to increment stats: %1").arg(errorText(error)));
        }
    }
    const Outcome gone = notStored(QStringLiteral("the app is closing"));
    // The steps above may have waited; signedInUid() below reads members, so the follower must
    // still exist.
    if (!self || !purchases) co_return gone;
    try {
        // Opens the purchases only when no user's are open. If another user's are, they stay
        // untouched and the test below refuses.
        if (!purchases->uid() && signedInUid() == uid) {
            // Nothing has opened the user's purchases yet (a payment right after sign-in).
            auto open = purchases->init(uid);
            co_await std::move(open);
            if (!self || !purchases) co_return gone;
        }
        // Both the open purchases and the sign-in must still belong to the user who was signed in
        // when recording began. If user A's success is being recorded and B signs in during a
        // wait, nothing is written to B's purchases.
        if (purchases->uid() != uid || signedInUid() != uid) {
            kv::log(QStringLiteral("Payment %1 not stored: the purchases belong to another user")
                        .arg(checkoutRequestId));
            co_return notStored(QStringLiteral("the purchases belong to another user"));
        }
        // No wait lies between the user test and the call that stores, so the user cannot change
        // in between.
        const Purchases purchase = purchaseFor(summary);
        auto put = purchases->addOrUpdatePurchase(purchase);
        co_await std::move(put);
        co_return Outcome{purchase, false, QString()};
    } catch (const std::exception& error) {
        kv::log(
            QStringLiteral("Payment %1 not stored: %2").arg(checkoutRequestId, errorText(error)));
        // Having no purchase in the outcome is what makes recordSuccess release its claim, so a
        // later call can try again.
        co_return notStored(errorText(error));
    }
}
