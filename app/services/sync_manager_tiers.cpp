// The sync manager's push-triggered re-sync and its batch upload of dirty user records.

#include <QPointer>
#include <exception>
#include <memory>

#include "app/services/sync_manager.h"
#include "platform/async/async.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/log/log.h"
#include "toolkit/engine/plugin_registry.h"

using kv::firebase::PushMessaging;
using kv::firebase::RemoteMessage;

namespace {

QString idOf(const MediaMetadata& record) {
    return record.id;
}
QString idOf(const Purchases& record) {
    return record.itemId;
}

// The whole record, dirty flag included: the map form carries every field but the id.
template <typename T>
bool sameRecord(const T& a, const T& b) {
    return idOf(a) == idOf(b) && a.toMap() == b.toMap();
}

template <typename T>
T cleanCopy(const T& record) {
    T copy = record;
    copy.isDirty = false;
    return copy;
}

}  // namespace

std::optional<QString> SyncManager::signedInUid() const {
    if (signedInUid_) return signedInUid_();
    const auto auth = kv::PluginRegistry::instance().find<kv::firebase::Authentication>();
    if (!auth) return std::nullopt;
    const auto user = auth->currentUser();
    if (!user || user->uid.isEmpty()) return std::nullopt;
    return user->uid;
}

QCoro::Task<> SyncManager::initTier0(LibraryMetadataReceiver& metadata, DeltaSyncTarget& media,
                                     DeltaSyncTarget& purchases, UserSyncTarget& user) {
    // Taken before the first wait: the references may be gone by the time it ends.
    const Tier0Targets targets{&metadata, &media, &purchases, &user};
    // Throws here on a platform without push messaging, so no listener is ever attached.
    (void)kv::PluginRegistry::instance().get<PushMessaging>();
    const std::shared_ptr<PushMessaging> messaging =
        kv::PluginRegistry::instance().find<PushMessaging>();
    QPointer<SyncManager> self(this);
    (void)co_await messaging->requestPermission();
    if (!self) co_return;

    // Each message is handled on its own, without waiting: handlers may overlap.
    const auto dispatch = [this, targets](const RemoteMessage& m) {
        kv::detach(QStringLiteral("Tier 0 sync"), dispatchTier0(m, targets));
    };
    tier0Listeners_.push_back(messaging->onMessage(this, dispatch));
    tier0Listeners_.push_back(messaging->onMessageOpenedApp(this, dispatch));
}

QCoro::Task<> SyncManager::handleTier0(RemoteMessage message, LibraryMetadataReceiver& metadata,
                                       DeltaSyncTarget& media, DeltaSyncTarget& purchases,
                                       UserSyncTarget& user) {
    auto dispatchTask = dispatchTier0(std::move(message), {&metadata, &media, &purchases, &user});
    co_await std::move(dispatchTask);
}

QCoro::Task<> SyncManager::dispatchTier0(RemoteMessage message, Tier0Targets targets) {
    const QString type = message.data.value(QStringLiteral("type"));
    const auto uid = message.data.constFind(QStringLiteral("uid"));
    const QString section = message.data.value(QStringLiteral("section"));

    if (uid != message.data.constEnd() && *uid != signedInUid()) co_return;
    kv::log(QStringLiteral("⚡ Tier 0 Sync Triggered: %1 %2").arg(type, section));

    // Each holder is called at most once, right after its check; nothing touches it after
    // its call returns.
    if (type == u"WATCHLIST_SYNC" || type == u"METADATA_SYNC" || type == u"LIKE_SYNC") {
        if (targets.media) co_await targets.media->deltaSync(true);
    } else if (type == u"PURCHASE_SYNC") {
        if (targets.purchases) co_await targets.purchases->deltaSync(true);
    } else if (type == u"PREMIUM_SYNC") {
        const std::optional<QString> current = signedInUid();
        if (current && targets.user) (void)co_await targets.user->syncUser(*current);
    } else if (type == u"LIBRARY_SYNC") {
        // An empty section names none: a normal full run, as when it is absent.
        std::optional<QString> force;
        if (!section.isEmpty()) force = section;
        if (targets.metadata) co_await performLibrarySync(*targets.metadata, std::move(force));
    } else {
        kv::log(QStringLiteral("⚠️ Tier 0: Unknown type %1").arg(type));
    }
}

void SyncManager::initTier2() {
    kv::log(QStringLiteral(
        "ℹ️ Tier 2: Background task scheduling is not supported on this platform."));
}

QCoro::Task<std::optional<QString>> SyncManager::_getCurrentUid() {
    const std::optional<Users> cached =
        co_await boxService_.get<Users>(QString::fromLatin1(BoxService::kUserBox),
                                        QString::fromLatin1(BoxService::kCurrentUserKey));
    if (!cached || cached->uid.isEmpty()) co_return std::nullopt;
    // A record left behind by another account is no signed-in user.
    if (cached->uid != signedInUid()) co_return std::nullopt;
    co_return cached->uid;
}

QCoro::Task<> SyncManager::performTier2Sync() {
    QPointer<SyncManager> self(this);
    kv::log(QStringLiteral("🕒 Starting Tier 2 Sync (Background Batching)..."));
    co_await uploadDirty<MediaMetadata>(QString::fromLatin1(BoxService::kMediaMetadataBox),
                                        QStringLiteral("media_metadata"),
                                        QStringLiteral("❌ Metadata sync failed for %1: %2"));
    if (!self) co_return;
    co_await uploadDirty<Purchases>(QString::fromLatin1(BoxService::kPurchasesBox),
                                    QStringLiteral("purchases"),
                                    QStringLiteral("❌ Purchase sync failed for %1: %2"));
    if (!self) co_return;
    kv::log(QStringLiteral("✅ Tier 2 Sync Complete."));
}

template <typename T>
QCoro::Task<> SyncManager::uploadDirty(QString boxName, QString collection, QString failureText) {
    QPointer<SyncManager> self(this);
    QList<T> dirty;
    try {
        dirty = co_await _getDirtyItems<T>(boxName);
    } catch (...) {
        kv::log(failureText.arg(boxName, kv::describeException(std::current_exception())));
        co_return;
    }
    if (!self) co_return;
    for (const T& record : dirty) {
        std::exception_ptr failure;
        try {
            // Read again for every record: a sign-out during the upload ends the loop.
            const std::optional<QString> uid = co_await _getCurrentUid();
            if (!self) co_return;
            if (!uid) break;
            co_await firestore_.setDocument(QStringLiteral("users/%1/%2").arg(*uid, collection),
                                            record.toMap(), idOf(record));
            if (!self) co_return;
            // The box calls finish within this turn of the event loop, so nothing can change
            // the record between this read and the write. A newer change made while the
            // upload ran differs from what was sent and stays dirty for the next batch.
            const std::optional<T> current = co_await boxService_.get<T>(boxName, idOf(record));
            if (current && sameRecord(*current, record))
                co_await boxService_.put<T>(boxName, idOf(record), cleanCopy(record));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) kv::log(failureText.arg(idOf(record), kv::describeException(failure)));
    }
}
