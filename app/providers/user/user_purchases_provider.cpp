#include "app/providers/user/user_purchases_provider.h"

#include <QPointer>
#include <exception>
#include <stdexcept>

#include "app/models/map_view/record_error.h"
#include "app/providers/user/user_box_owner.h"
#include "platform/async/async.h"
#include "platform/log/log.h"

namespace {

const QString kBox = QString::fromLatin1(BoxService::kPurchasesBox);
const QString kOwnerKey = QStringLiteral("user_purchases_owner");

QString collectionPath(const QString& uid) {
    return QStringLiteral("users/") + uid + QStringLiteral("/purchases");
}

bool samePurchase(const Purchases& a, const Purchases& b) {
    return a.itemId == b.itemId && a.itemType == b.itemType && a.amount == b.amount &&
           a.currency == b.currency && a.paymentMethod == b.paymentMethod &&
           a.purchaseStatus == b.purchaseStatus && a.purchaseDate == b.purchaseDate &&
           a.receiptData == b.receiptData && a.isDirty == b.isDirty;
}

}  // namespace

UserPurchasesProvider::UserPurchasesProvider(kv::BoxStore& store, FirestoreService firestore,
                                             QObject* parent)
    : DeltaSyncTarget(parent),
      boxes_(store),
      firestore_(std::move(firestore)),
      saves_(QStringLiteral("UserPurchasesProvider save"), kDefaultSaveDelay,
             [this](UserSaveScheduler::Save save) { return saveOnce(std::move(save)); }) {}

QString UserPurchasesProvider::stampName(const QString& uid) {
    return QStringLiteral("user_purchases_last_sync_") + uid;
}

QCoro::Task<> UserPurchasesProvider::adoptOwner(QString uid) {
    QPointer<UserPurchasesProvider> self(this);
    auto ownedTask = userdata::isOwnedBy(boxes_, kOwnerKey, uid);
    const bool owned = co_await std::move(ownedTask);
    if (!self || owned) co_return;
    // Whatever is held belongs to someone else (or to nobody known): it goes, with the
    // saves still pending for it.
    purchasesById_.clear();
    saves_.cancel();
    ++epoch_;
    auto clearTask = boxes_.clearBox<Purchases>(kBox);
    co_await std::move(clearTask);
    if (!self) co_return;
    auto recordTask = userdata::recordOwner(boxes_, kOwnerKey, uid);
    co_await std::move(recordTask);
}

QCoro::Task<> UserPurchasesProvider::init(QString uid) {
    QPointer<UserPurchasesProvider> self(this);
    uid_ = uid;
    saves_.setOwner(uid);
    auto adoptTask = adoptOwner(uid);
    co_await std::move(adoptTask);
    if (!self) co_return;

    auto readTask = boxes_.getAll<Purchases>(kBox);
    const QList<Purchases> stored = co_await std::move(readTask);
    if (!self) co_return;
    QStringList unsaved;
    for (const Purchases& purchase : stored) {
        purchasesById_.insert(purchase.itemId, purchase);
        if (purchase.isDirty) unsaved.append(purchase.itemId);
    }

    if (purchasesById_.isEmpty()) {
        auto fetchTask = syncFromFirestore();
        co_await std::move(fetchTask);
        if (!self) co_return;
    }

    auto stampTask = boxes_.getLastSync(stampName(uid));
    const QDateTime stamp = co_await std::move(stampTask);
    if (!self) co_return;
    const bool fetchDelta = userdata::wholeHoursSince(stamp) > 0;
    if (!unsaved.isEmpty() || fetchDelta)
        kv::detach(QStringLiteral("UserPurchasesProvider.deltaSync"),
                   userdata::sendUnsavedThenFetch(this, saves_, std::move(unsaved), fetchDelta));
    emit changed();
}

QCoro::Task<> UserPurchasesProvider::storeDocuments(QList<QVariantMap> documents, quint64 epoch) {
    QPointer<UserPurchasesProvider> self(this);
    for (const QVariantMap& document : documents) {
        // Documents this client saves carry "itemId"; older ones only their document id.
        QString itemId = userdata::textField(document, QStringLiteral("itemId"));
        if (itemId.isEmpty()) itemId = userdata::textField(document, QStringLiteral("id"));
        if (itemId.isEmpty()) continue;
        std::optional<Purchases> purchase;
        try {
            // In sync with the server, whatever flag the writer left in the document.
            purchase =
                Purchases::fromFirestore(MapView::fromVariantMap(document), itemId).copyWith(false);
        } catch (const RecordError& error) {
            kv::log(QStringLiteral("UserPurchasesProvider: skipped purchase %1: %2")
                        .arg(itemId, error.message()));
            continue;
        }
        purchasesById_.insert(itemId, *purchase);
        auto putTask = boxes_.put<Purchases>(kBox, itemId, *purchase);
        co_await std::move(putTask);
        if (!self || epoch != epoch_) co_return;
    }
}

QCoro::Task<> UserPurchasesProvider::syncFromFirestore() {
    if (!uid_ || isSyncing()) co_return;
    QPointer<UserPurchasesProvider> self(this);
    const QString uid = *uid_;
    const quint64 epoch = epoch_;
    fetchingEpoch_ = epoch;
    try {
        auto readTask = firestore_.fetchCollectionTimedOrThrow(collectionPath(uid));
        FirestoreService::TimedDocuments read = co_await std::move(readTask);
        if (!self) co_return;
        if (epoch == epoch_) {
            auto storeTask = storeDocuments(std::move(read.documents), epoch);
            co_await std::move(storeTask);
            if (!self) co_return;
        }
        // The stamp is the server's time of the read, never this device's clock, which may
        // run ahead and skip the changes made in between.
        if (epoch == epoch_ && read.serverTime.isValid()) {
            auto stampTask = boxes_.setLastSync(stampName(uid), read.serverTime);
            co_await std::move(stampTask);
            if (!self) co_return;
        }
    } catch (const std::exception& error) {
        if (!self) co_return;
        kv::log(QStringLiteral("UserPurchasesProvider: full fetch failed: %1")
                    .arg(QString::fromUtf8(error.what())));
    }
    if (fetchingEpoch_ == epoch) fetchingEpoch_.reset();
    emit changed();
}

QCoro::Task<> UserPurchasesProvider::deltaSync(bool force, bool silent) {
    if (!uid_) co_return;
    QPointer<UserPurchasesProvider> self(this);
    const QString uid = *uid_;
    const quint64 epoch = epoch_;
    try {
        auto stampTask = boxes_.getLastSync(stampName(uid));
        const QDateTime stamp = co_await std::move(stampTask);
        if (!self) co_return;
        if (!force && userdata::wholeHoursSince(stamp) <= 0) co_return;

        auto readTask = firestore_.fetchUpdatedCollectionTimedOrThrow(collectionPath(uid), stamp);
        FirestoreService::TimedDocuments read = co_await std::move(readTask);
        if (!self || epoch != epoch_) co_return;
        auto storeTask = storeDocuments(std::move(read.documents), epoch);
        co_await std::move(storeTask);
        if (!self || epoch != epoch_) co_return;
        if (read.serverTime.isValid()) {
            auto writeStampTask = boxes_.setLastSync(stampName(uid), read.serverTime);
            co_await std::move(writeStampTask);
            if (!self) co_return;
        }
        if (!silent) emit changed();
    } catch (const std::exception& error) {
        if (!self) co_return;
        kv::log(QStringLiteral("UserPurchasesProvider: delta fetch failed: %1")
                    .arg(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> UserPurchasesProvider::addOrUpdatePurchase(Purchases purchase) {
    if (purchase.itemId.isEmpty()) throw std::invalid_argument("A purchase needs an item id");
    QPointer<UserPurchasesProvider> self(this);
    const QString itemId = purchase.itemId;
    const Purchases dirty = purchase.copyWith(true);
    const std::optional<Purchases> previous = purchasesById_.value(itemId);
    const quint64 epoch = epoch_;
    purchasesById_.insert(itemId, dirty);
    try {
        auto putTask = boxes_.put<Purchases>(kBox, itemId, dirty);
        co_await std::move(putTask);
    } catch (...) {
        // What the box refused is not held either.
        if (self && epoch == epoch_) {
            if (previous)
                purchasesById_.insert(itemId, *previous);
            else
                purchasesById_.remove(itemId);
        }
        throw;
    }
    if (!self) co_return;
    emit changed();
    saves_.schedule(itemId);
}

QCoro::Task<> UserPurchasesProvider::saveOnce(UserSaveScheduler::Save save) {
    const QString itemId = save.id;
    const std::optional<Purchases> record = purchasesById_.value(itemId);
    if (!record) co_return;
    QPointer<UserPurchasesProvider> self(this);
    try {
        QVariantMap document = record->toMap();
        document.insert(QStringLiteral("itemId"), itemId);
        auto writeTask = firestore_.setDocument(collectionPath(save.uid), document, itemId);
        co_await std::move(writeTask);
        if (!self || !saves_.isLive(save) || !record->isDirty) co_return;
        // Only the record that was written is marked clean; a newer change stays dirty.
        const std::optional<Purchases> now = purchasesById_.value(itemId);
        if (!now || !samePurchase(*now, *record)) co_return;
        const Purchases clean = record->copyWith(false);
        purchasesById_.insert(itemId, clean);
        auto putTask = boxes_.put<Purchases>(kBox, itemId, clean);
        co_await std::move(putTask);
    } catch (...) {
        // The record stays dirty; the next change of the item saves it again.
    }
}

bool UserPurchasesProvider::hasPurchased(const QString& itemId) const {
    const std::optional<Purchases> purchase = purchasesById_.value(itemId);
    return purchase &&
           QString(enumName(purchase->purchaseStatus)).toLower() == QLatin1String("complete");
}

QList<Purchases> UserPurchasesProvider::completedPurchases() const {
    QList<Purchases> out;
    for (const Purchases& purchase : purchasesById_.values()) {
        if (purchase.purchaseStatus == PurchaseStatus::complete) out.append(purchase);
    }
    return out;
}

QCoro::Task<> UserPurchasesProvider::clearAll() {
    QPointer<UserPurchasesProvider> self(this);
    purchasesById_.clear();
    saves_.cancel();
    ++epoch_;
    auto clearTask = boxes_.clearBox<Purchases>(kBox);
    co_await std::move(clearTask);
    if (!self) co_return;
    emit changed();
}
