/*
 * Converts a session to and from a single JSON object on disk. save and load must use the same key
 * names and the same encoding of times, milliseconds since the epoch with 0 for unknown. They fail
 * differently: load answers nullopt for a file it cannot use, while save throws and leaves the
 * earlier file in place.
 */
#include "platform/firebase/auth/session_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <filesystem>
#include <stdexcept>

#include "platform/firebase/core/json_read.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kv::firebase {

namespace {

// load accepts exactly this number, so raising it makes existing files unreadable and their users
// have to sign in again.
constexpr int kFormatVersion = 1;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// An invalid time is stored as 0, and timeOf turns 0 back into an invalid time.
qint64 msOf(const QDateTime& time) {
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}
QDateTime timeOf(qint64 ms) {
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime();
}

// A missing or non-integer value reads as 0, so a file without a version fails the version check
// in load.
qint64 number(simdjson::dom::element object, std::string_view key) {
    auto value = json::member(object, key);
    int64_t result = 0;
    if (!value || value->get_int64().get(result)) return 0;
    return result;
}

bool flag(simdjson::dom::element object, std::string_view key) {
    auto value = json::member(object, key);
    bool result = false;
    if (!value || value->get_bool().get(result)) return false;
    return result;
}

}  // namespace

std::optional<SavedSession> SessionFile::load() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // On Unix, Qt reports the current user's rights as ReadUser and WriteUser beside the owner
    // bits, so these are allowed too. A file with mode 0644 still has group and other bits left
    // over and is set to 0600.
    if ((file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) !=
        0) {
        file.setPermissions(kOwnerOnly);
    }
    const QByteArray content = file.readAll();
    simdjson::dom::parser parser;
    auto root = json::parse(parser, content);
    if (!root || number(*root, "version") != kFormatVersion) return std::nullopt;
    SavedSession session;
    session.user.uid = json::text(*root, "uid");
    session.user.email = json::text(*root, "email");
    session.user.displayName = json::text(*root, "displayName");
    session.user.photoUrl = json::text(*root, "photoUrl");
    session.user.phoneNumber = json::text(*root, "phoneNumber");
    session.user.emailVerified = flag(*root, "emailVerified");
    session.user.creationTime = timeOf(number(*root, "creationTime"));
    session.user.lastSignInTime = timeOf(number(*root, "lastSignInTime"));
    session.refreshToken = json::text(*root, "refreshToken");
    session.idToken = json::text(*root, "idToken");
    session.idTokenExpiry = timeOf(number(*root, "idTokenExpiry"));
    // The ID token may be missing, since getIdToken can renew it with the refresh token. Without a
    // uid or refresh token the session is of no use.
    if (session.user.uid.isEmpty() || session.refreshToken.isEmpty()) return std::nullopt;
    return session;
}

void SessionFile::save(const SavedSession& session) const {
    const QFileInfo target(path_);
    QDir folder = target.absoluteDir();
    if (!folder.exists()) {
        if (!folder.mkpath(QStringLiteral(".")))
            throw std::runtime_error("cannot create the session folder");
        // The owner's execute bit is what permits entering the folder. Only a folder created here
        // gets this mode; an existing one keeps its own.
        QFile::setPermissions(folder.absolutePath(), kOwnerOnly | QFileDevice::ExeOwner);
    }
    const QJsonObject content{
        {QStringLiteral("version"), kFormatVersion},
        {QStringLiteral("uid"), session.user.uid},
        {QStringLiteral("email"), session.user.email},
        {QStringLiteral("displayName"), session.user.displayName},
        {QStringLiteral("photoUrl"), session.user.photoUrl},
        {QStringLiteral("phoneNumber"), session.user.phoneNumber},
        {QStringLiteral("emailVerified"), session.user.emailVerified},
        {QStringLiteral("creationTime"), msOf(session.user.creationTime)},
        {QStringLiteral("lastSignInTime"), msOf(session.user.lastSignInTime)},
        {QStringLiteral("refreshToken"), session.refreshToken},
        {QStringLiteral("idToken"), session.idToken},
        {QStringLiteral("idTokenExpiry"), msOf(session.idTokenExpiry)},
    };
    // QTemporaryFile creates its file exclusively with mode 0600.
    QTemporaryFile temporary(folder.filePath(QStringLiteral(".session-XXXXXX.tmp")));
    if (!temporary.open()) throw std::runtime_error("cannot create a temporary session file");
    temporary.setPermissions(kOwnerOnly);
    const QByteArray bytes = QJsonDocument(content).toJson(QJsonDocument::Compact);
    // write() may only fill a buffer, so flush() is needed to hand the bytes to the system before
    // fsync and the rename.
    if (temporary.write(bytes) != bytes.size() || !temporary.flush()) {
        throw std::runtime_error("cannot write the session file");
    }
#ifdef Q_OS_UNIX
    // Synced before the rename, so that after a crash the final name does not point to contents
    // that were never written.
    if (::fsync(temporary.handle()) != 0) throw std::runtime_error("cannot flush the session file");
#endif
    std::error_code error;
    // Unlike QFile::rename, this replaces an existing target. Both names are in the same folder,
    // so the file is not moved across file systems.
    std::filesystem::rename(std::filesystem::path(temporary.fileName().toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()),
                            error);
    if (error) throw std::runtime_error("cannot replace the session file: " + error.message());
    // Switched off only after success: on each earlier throw the destructor still deletes the
    // temporary file.
    temporary.setAutoRemove(false);
}

void SessionFile::remove() const {
    // The result is ignored, so removing a session that was never saved is no error.
    QFile::remove(path_);
}

}  // namespace kv::firebase
