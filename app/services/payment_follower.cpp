/*
 * Keeps a table of the user's open checkouts and turns a completed one into an upgrade, a count
 * and a stored purchase. startCheckout() sends the push and passes the reply's id to follow(),
 * which opens a watch and a deadline; a COMPLETED snapshot leads to recordSuccess(), which a
 * screen may also call directly. Three collections carry the state: pending_ for what is watched,
 * recorded_ for what is claimed, recording_ for what is still being worked on. Code after a wait
 * must check its QPointers again, since the follower or a provider may have gone meanwhile.
 */
#include "app/services/payment_follower.h"

#include <QDateTime>
#include <QScopeGuard>
#include <exception>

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

// An auth set in the payment options wins; otherwise the service gets the follower's, so both look
// at the same sign-in.
MpesaPaymentService::Options paymentOptions(const PaymentFollower::Options& options) {
    MpesaPaymentService::Options out = options.payments;
    if (!out.auth) out.auth = options.auth;
    return out;
}

// The status as the backend wrote it; anything but a text counts as none.
QString statusOf(const DocumentSnapshot& snapshot) {
    const QVariant status = snapshot.data.value(QStringLiteral("status"));
    return status.metaType().id() == QMetaType::QString ? status.toString() : QString();
}

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

}  // namespace

// payments_ is built from options_, which therefore has to stay declared before it.
PaymentFollower::PaymentFollower(UserProvider& users, UserPurchasesProvider& purchases,
                                 Options options, QObject* parent)
    : QObject(parent),
      users_(&users),
      purchases_(&purchases),
      options_(std::move(options)),
      payments_(paymentOptions(options_)) {
    if (kv::firebase::Authentication* authentication = auth()) {
        // Set before listening, so that an event naming the user already signed in is no change
        // and drops nothing.
        uid_ = signedInUid();
        authState_ = authentication->authStateChanges(
            this, [this](const std::optional<kv::firebase::AuthUser>& user) {
                onUserChanged(user ? std::optional<QString>(user->uid) : std::nullopt);
            });
    }
}

PaymentFollower::~PaymentFollower() = default;

// May be null when no auth is available; callers test for it.
kv::firebase::Authentication* PaymentFollower::auth() const {
    if (options_.auth) return options_.auth.get();
    return kv::PluginRegistry::instance().find<kv::firebase::Authentication>().get();
}

std::optional<QString> PaymentFollower::signedInUid() const {
    kv::firebase::Authentication* authentication = auth();
    const auto user = authentication ? authentication->currentUser() : std::nullopt;
    return user ? std::optional<QString>(user->uid) : std::nullopt;
}

bool PaymentFollower::isPremiumPlan(const QString& itemId) {
    return itemId == QLatin1String("premium_sub_monthly") ||
           itemId == QLatin1String("premium_flash_sale");
}

// Built from the summary and the local clock alone; nothing from the result document goes into it.
Purchases PaymentFollower::purchaseFor(const PurchaseItemSummary& summary) {
    Purchases purchase;
    purchase.itemId = summary.itemId;
    purchase.itemType = summary.itemType;
    purchase.amount = double(summary.amount());
    purchase.currency = QStringLiteral("KES");
    purchase.paymentMethod = QStringLiteral("M-PESA");
    purchase.purchaseStatus = PurchaseStatus::complete;
    purchase.purchaseDate = QDateTime::currentDateTime();
    purchase.receiptData = QStringLiteral("TXN%1").arg(QDateTime::currentMSecsSinceEpoch());
    purchase.isDirty = false;
    return purchase;
}

QCoro::Task<QJsonObject> PaymentFollower::startCheckout(PurchaseItemSummary summary, QString phone,
                                                        double amount) {
    QPointer<PaymentFollower> self(this);
    // Taken before the push, to compare with whoever is signed in when the reply comes.
    const std::optional<QString> uid = signedInUid();
    auto push = payments_.initiateStkPush(summary, phone, amount);
    const QJsonObject reply = co_await std::move(push);
    // Past the wait, `self` decides whether members may still be used.
    if (!self) co_return reply;
    const QString id = reply.value(QStringLiteral("CheckoutRequestID")).toString();
    // A reply that arrives after a sign-out is not followed for the next user.
    if (uid && !id.isEmpty() && signedInUid() == uid) follow(id, summary, *uid);
    co_return reply;
}

void PaymentFollower::follow(const QString& checkoutRequestId, const PurchaseItemSummary& summary,
                             const QString& uid) {
    // A checkout already claimed or watched is left as it is; its deadline does not start anew.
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
                // The backend has not written the document yet, so the watch goes on, as it does
                // for a status other than the two below.
                if (!snapshot.exists) return;
                const QString status = statusOf(snapshot);
                if (status == QLatin1String("COMPLETED")) {
                    // The entry may have gone through the deadline, a user change or a recording
                    // begun by another caller. `found` also keeps it alive during the call below,
                    // which runs up to its first wait at once and removes it from pending_.
                    const auto found = pending_.value(checkoutRequestId);
                    if (!found) return;
                    kv::detach(QStringLiteral("PaymentFollower record"),
                               recordSuccess(checkoutRequestId, found->summary));
                } else if (status == QLatin1String("FAILED")) {
                    stop(checkoutRequestId);
                }
            },
            [this, checkoutRequestId](const FirestoreException& error) {
                // One reported error ends the watch, with no new try here; recordSuccess() can
                // still be called for the checkout.
                kv::log(QStringLiteral("Payment %1 no longer followed: %2")
                            .arg(checkoutRequestId, errorText(error)));
                stop(checkoutRequestId);
            });
    } catch (const std::exception& error) {
        kv::log(QStringLiteral("Payment %1 cannot be followed: %2")
                    .arg(checkoutRequestId, errorText(error)));
        return;
    }
    // The time limit counts from the start of the watch, not from the push.
    pending->deadline->start();
    // Inserted last, so a watch that could not start leaves no entry behind.
    pending_.insert(checkoutRequestId, std::move(pending));
}

// Removing the entry releases the timer and subscription it owns. An unknown id does nothing, and
// recorded_ is not touched.
void PaymentFollower::stop(const QString& checkoutRequestId) {
    // The entry's subscription may be the one whose callback runs now: the poller goes later.
    pending_.remove(checkoutRequestId);
}

// Both cleared sets belong to the previous user. recording_ is left alone: each running recording
// removes its own id, and the callers waiting for it depend on that.
void PaymentFollower::onUserChanged(const std::optional<QString>& uid) {
    if (uid == uid_) return;
    uid_ = uid;
    pending_.clear();
    recorded_.clear();
}

QCoro::Task<bool> PaymentFollower::recordSuccess(QString checkoutRequestId,
                                                 PurchaseItemSummary summary) {
    if (checkoutRequestId.isEmpty()) co_return false;
    // Tested before recorded_, because an id under way is in both sets. The other order would send
    // the second caller back at once instead of after the recording.
    if (recording_.contains(checkoutRequestId)) {
        // The other caller is recording it: this one returns when that has ended.
        QPointer<PaymentFollower> self(this);
        // The signal comes for any checkout, so the loop looks again for this one after each
        // wake-up.
        while (self && self->recording_.contains(checkoutRequestId))
            co_await kv::nextEmission(this, &PaymentFollower::recordingEnded);
        co_return false;
    }
    if (recorded_.contains(checkoutRequestId)) co_return false;
    const std::optional<QString> uid = signedInUid();
    if (!uid) {
        kv::log(
            QStringLiteral("Payment %1 not recorded: nobody is signed in").arg(checkoutRequestId));
        co_return false;
    }
    // Claimed before the first wait, so a second caller finds it taken.
    recorded_.insert(checkoutRequestId);
    // Ends the watch, so later snapshots do not lead here again.
    stop(checkoutRequestId);
    QPointer<PaymentFollower> self(this);
    recording_.insert(checkoutRequestId);
    // Ends the recording on every way out, waking the callers that wait for it.
    const auto ended = qScopeGuard([self, checkoutRequestId] {
        if (!self) return;
        // Removed before the signal, so that a woken caller finds the id gone and leaves its loop.
        self->recording_.remove(checkoutRequestId);
        Q_EMIT self->recordingEnded(checkoutRequestId);
    });
    // Local copies, because the steps below go on even if the follower is destroyed during a wait.
    QPointer<UserProvider> users = users_;
    QPointer<UserPurchasesProvider> purchases = purchases_;
    const std::shared_ptr<kv::firebase::Firestore> db = options_.payments.db;

    if (isPremiumPlan(summary.itemId) && users) {
        auto upgrade = users->upgradeToPremium();
        co_await std::move(upgrade);
    }
    // This plan is also a premium plan, so it gets the upgrade above and the count here;
    // "premium_sub_monthly" gets the upgrade only. A failed count is logged and the purchase is
    // still stored.
    if (summary.itemId == QLatin1String("premium_flash_sale")) {
        try {
            SystemStatsService stats(db);
            auto count = stats.incrementSubscriberCount();
            co_await std::move(count);
        } catch (const std::exception& error) {
            kv::log(QStringLiteral("Failed to increment stats: %1").arg(errorText(error)));
        }
    }
    // From the claim on, each return gives true, with or without a stored purchase; only the
    // recorded() signal tells that it was stored.
    if (!self || !purchases) co_return true;
    if (!purchases->uid() && signedInUid() == uid) {
        // Nothing has opened the user's purchases yet (a payment right after sign-in).
        auto open = purchases->init(*uid);
        co_await std::move(open);
        if (!self || !purchases) co_return true;
    }
    // The waits above leave time for a change of user. If user A paid and B is signed in by now,
    // A's purchase must not land among B's.
    if (purchases->uid() != uid || signedInUid() != uid) {
        kv::log(QStringLiteral("Payment %1 not stored: the purchases belong to another user")
                    .arg(checkoutRequestId));
        co_return true;
    }
    try {
        auto store = purchases->addOrUpdatePurchase(purchaseFor(summary));
        co_await std::move(store);
    } catch (const std::exception& error) {
        kv::log(
            QStringLiteral("Payment %1 not stored: %2").arg(checkoutRequestId, errorText(error)));
        co_return true;
    }
    // Sent while the id is still in recording_: the guard runs after this, so recorded() comes
    // before recordingEnded().
    if (self) Q_EMIT self->recorded(checkoutRequestId);
    co_return true;
}
