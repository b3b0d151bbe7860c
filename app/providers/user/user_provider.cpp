/*
 * Keeps one user record in memory and under one key of the user box, and brings it into step with
 * Firestore. init() loads the stored record and starts listening for reconnects; syncUser() reads
 * the server's document and passes it to setUser(), which changes memory, then the box, then
 * notifies. clearUser() raises clears_ so that a read begun before it discards its answer. Local
 * changes go through updateUser(), which marks the record dirty and starts saveToFirestore() in
 * the background; a successful save takes the flag back.
 */
#include "app/providers/user/user_provider.h"

#include <QPointer>
#include <exception>

#include "platform/async/async.h"
#include "platform/firebase/field_value.h"
#include "platform/log/log.h"
#include "toolkit/engine/plugin_registry.h"

namespace {

const QString kUserBox = QString::fromLatin1(BoxService::kUserBox);
const QString kCurrentUserKey = QString::fromLatin1(BoxService::kCurrentUserKey);
constexpr qint64 kPremiumSeconds = 2592000;  // 30 days

}  // namespace

UserProvider::UserProvider(kv::BoxStore& store, FirestoreService firestore,
                           std::shared_ptr<kv::ConnectivityMonitor> connectivity,
                           std::shared_ptr<kv::firebase::Authentication> auth, QObject* parent)
    : UserSyncTarget(parent),
      boxes_(store),
      firestore_(std::move(firestore)),
      connectivity_(std::move(connectivity)),
      auth_(std::move(auth)) {}

UserProvider::~UserProvider() {
    dispose();
}

// The dirty flag is part of the comparison: setUser() ignores an equal record, so without it
// saveToFirestore() could not clear the flag.
bool UserProvider::sameUser(const Users& a, const Users& b) {
    return a.uid == b.uid && a.email == b.email && a.phone == b.phone &&
           a.displayName == b.displayName && a.isPremium == b.isPremium &&
           a.premiumExpiry == b.premiumExpiry && a.role == b.role && a.profileUrl == b.profileUrl &&
           a.isBanned == b.isBanned && a.isActive == b.isActive && a.createdAt == b.createdAt &&
           a.lastLogin == b.lastLogin && a.lastActive == b.lastActive && a.isDirty == b.isDirty;
}

// Looks the client up on first use and again on later calls until one is found. The result may be
// null, so callers check it.
kv::firebase::Authentication* UserProvider::auth() {
    if (!auth_) auth_ = kv::PluginRegistry::instance().find<kv::firebase::Authentication>();
    return auth_.get();
}

QCoro::Task<> UserProvider::init() {
    QPointer<UserProvider> self(this);
    auto readTask = boxes_.get<Users>(kUserBox, kCurrentUserKey);
    std::optional<Users> cached = co_await std::move(readTask);
    if (!self) co_return;

    if (cached) {
        // A record left by another account is not this user's: it is dropped, never shown.
        std::optional<QString> signedInUid;
        try {
            if (kv::firebase::Authentication* client = auth()) {
                if (const auto user = client->currentUser()) signedInUid = user->uid;
            }
        } catch (const std::exception&) {
            // Authentication not ready yet: the splash screen checks the user itself.
        }
        // Only a known and different uid drops the record. With no client, no signed-in user or an
        // exception, signedInUid stays empty and the stored record is used.
        if (signedInUid && *signedInUid != cached->uid) {
            kv::log(
                QStringLiteral("UserProvider: cached user is not the signed-in user; "
                               "dropped"));
            auto dropTask = dropStoredUser();
            co_await std::move(dropTask);
            if (!self) co_return;
        } else {
            currentUser_ = std::move(cached);
            emit changed();
        }
    }

    // A second init() reads the box again but must not connect again, or one reconnect would start
    // two reads.
    if (connectivityConnection_) co_return;
    if (!connectivity_) {
        connectivity_ = kv::PluginRegistry::instance().find<kv::ConnectivityMonitor>();
    }
    if (!connectivity_) {
        kv::log(QStringLiteral("UserProvider: no connectivity monitor; no re-read on reconnect"));
        co_return;
    }
    connectivityConnection_ =
        connect(connectivity_.get(), &kv::ConnectivityMonitor::connectivityChanged, this,
                &UserProvider::onConnectivityChanged);
}

void UserProvider::onConnectivityChanged(const kv::ConnectionKinds& kinds) {
    // Without a user there is no uid to read, so a reconnect after a sign-out does nothing.
    if (!kv::isOnline(kinds) || !currentUser_) return;
    kv::log(QString::fromUtf8("🌐 Back Online: Silent Syncing..."));
    // syncUser() takes the uid by value, so the detached read keeps its own copy when currentUser_
    // is reset or replaced meanwhile.
    kv::detach(QStringLiteral("UserProvider.syncUser"), syncUser(currentUser_->uid));
}

void UserProvider::dispose() {
    QObject::disconnect(connectivityConnection_);
    // The empty handle tests as false, which lets a later init() connect again.
    connectivityConnection_ = {};
}

// Returns the user as known after the read: the server's record, or the one in memory when the
// document is missing or the read fails. Gives nullopt when the user was cleared during the read.
QCoro::Task<std::optional<Users>> UserProvider::syncUser(QString uid) {
    QPointer<UserProvider> self(this);
    // If clears_ is 3 here and clearUser() runs during the read, it is 4 afterwards and the
    // document is dropped. A counter also notices a clear that was followed by a new sign-in,
    // which a test for an empty currentUser_ would miss.
    const quint64 clearsAtStart = clears_;
    std::optional<Users> result;
    try {
        auto readTask = firestore_.getDocument(uid);
        const std::optional<QVariantMap> document = co_await std::move(readTask);
        if (!self) co_return std::nullopt;
        // Cleared meanwhile (sign-out, a banned user): the record must not come back.
        if (clears_ != clearsAtStart) co_return std::nullopt;
        if (document) {
            Users user = Users::fromFirestore(MapView::fromVariantMap(*document), uid);
            auto setTask = setUser(user);
            co_await std::move(setTask);
            if (!self) co_return std::nullopt;
            result = std::move(user);
        } else {
            result = currentUser_;
        }
    } catch (const std::exception& error) {
        if (!self) co_return std::nullopt;
        kv::log(QString::fromUtf8("❌ UserProvider.syncUser error: %1")
                    .arg(QString::fromUtf8(error.what())));
        result = currentUser_;
    }
    // Also emitted after a failed read or an unchanged record, where setUser() has sent no signal.
    emit changed();
    co_return result;
}

QCoro::Task<> UserProvider::setUser(Users user) {
    // An equal record causes neither a box write nor a signal.
    if (currentUser_ && sameUser(*currentUser_, user)) co_return;
    QPointer<UserProvider> self(this);
    // Must be worked out before the assignment below overwrites the old uid.
    const bool replacesAnotherUser = currentUser_ && currentUser_->uid != user.uid;
    currentUser_ = user;
    auto putTask = boxes_.put<Users>(kUserBox, kCurrentUserKey, user);
    co_await std::move(putTask);
    if (!self) co_return;
    // Compaction is done only when the account changes, because the old frame then holds another
    // person's data; ordinary updates of the same user do without it.
    if (replacesAnotherUser) {
        auto compactTask = compactUserBox();
        co_await std::move(compactTask);
        if (!self) co_return;
    }
    emit changed();
}

// A user already in memory is returned at once and refreshed in the background; for another uid
// the caller waits for the server.
QCoro::Task<std::optional<Users>> UserProvider::resolveUser(QString uid) {
    if (currentUser_ && currentUser_->uid == uid) {
        // Copied before the sync starts, since syncUser() may replace currentUser_.
        std::optional<Users> known = currentUser_;
        kv::detach(QStringLiteral("UserProvider.syncUser"), syncUser(uid));
        co_return known;
    }
    auto syncTask = syncUser(uid);
    co_return co_await std::move(syncTask);
}

QCoro::Task<> UserProvider::clearUser() {
    QPointer<UserProvider> self(this);
    // Raised before the first wait, so a syncUser() that resumes while the box is being emptied
    // already sees the new count.
    ++clears_;
    currentUser_.reset();
    auto dropTask = dropStoredUser();
    co_await std::move(dropTask);
    if (!self) co_return;
    emit changed();
}

QCoro::Task<> UserProvider::dropStoredUser() {
    QPointer<UserProvider> self(this);
    auto deleteTask = boxes_.deleteKey<Users>(kUserBox, kCurrentUserKey);
    co_await std::move(deleteTask);
    if (!self) co_return;
    // Has to follow the delete: compacted earlier, the file would still contain the record as a
    // live entry.
    auto compactTask = compactUserBox();
    co_await std::move(compactTask);
}

QCoro::Task<> UserProvider::compactUserBox() {
    // A delete or an overwrite only appends a frame: the old record, e-mail and phone
    // included, would stay in the file until the store's own rule compacts it.
    try {
        auto compactTask = boxes_.compactBox<Users>(kUserBox);
        co_await std::move(compactTask);
    } catch (const std::exception& error) {
        // The record is gone from the box either way; the next clear tries again.
        kv::log(QString::fromUtf8("❌ UserProvider: user box compaction failed: %1")
                    .arg(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> UserProvider::updateUser(std::optional<bool> isPremium,
                                       std::optional<QDateTime> premiumExpiry,
                                       std::optional<QString> profileUrl) {
    if (!currentUser_) co_return;
    QPointer<UserProvider> self(this);
    // The first argument marks the copy as dirty; saveToFirestore() sets it back with
    // copyWith(false) once the server has the data.
    Users updated = currentUser_->copyWith(true, isPremium, premiumExpiry, profileUrl);
    auto setTask = setUser(std::move(updated));
    co_await std::move(setTask);
    if (!self) co_return;
    // Started only after setUser() has stored the change, so a box error reaches the caller and
    // nothing is sent.
    kv::detach(QStringLiteral("UserProvider save"), saveToFirestore());
}

QCoro::Task<> UserProvider::saveToFirestore() {
    if (!currentUser_) co_return;
    QPointer<UserProvider> self(this);
    // Fixes what is sent. currentUser_ can change during the write, and the check afterwards needs
    // the state that actually went out.
    const Users written = *currentUser_;
    try {
        // Role, ban and active flags belong to the server; the merge leaves them alone.
        auto writeTask =
            firestore_.setDocument(QStringLiteral("users"), written.toMergeMap(), written.uid);
        co_await std::move(writeTask);
        if (!self) co_return;
        // A change made while the write was in flight keeps its dirty flag.
        if (currentUser_ && currentUser_->isDirty && sameUser(*currentUser_, written)) {
            auto setTask = setUser(currentUser_->copyWith(false));
            co_await std::move(setTask);
        }
    } catch (const std::exception& error) {
        // The failure ends here and the record keeps its dirty flag.
        kv::log(QString::fromUtf8("❌ UserProvider: Firestore save failed: %1")
                    .arg(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> UserProvider::upgradeToPremium() {
    if (!currentUser_) co_return;
    QPointer<UserProvider> self(this);
    // Uid and expiry are taken before the wait, because currentUser_ may be cleared or replaced
    // during it; the local record and the write below then share one expiry.
    const QString uid = currentUser_->uid;
    const QDateTime expiry = QDateTime::currentDateTime().addSecs(kPremiumSeconds);
    auto updateTask = updateUser(true, expiry);
    co_await std::move(updateTask);
    if (!self) co_return;
    // updateUser() leaves its save running in the background. This write is awaited, so the task
    // ends only once the server has taken the premium fields or the failure is logged; the local
    // record stays upgraded in both cases.
    try {
        QVariantMap premium;
        premium.insert(QStringLiteral("isPremium"), true);
        premium.insert(QStringLiteral("premiumExpiry"), expiry);
        premium.insert(QStringLiteral("updatedAt"), kv::firebase::FieldValue::serverTimestamp());
        auto writeTask = firestore_.setDocument(QStringLiteral("users"), premium, uid);
        co_await std::move(writeTask);
    } catch (const std::exception& error) {
        kv::log(QString::fromUtf8("Error force syncing premium status: %1")
                    .arg(QString::fromUtf8(error.what())));
    }
}
