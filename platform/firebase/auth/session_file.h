#pragma once

// The saved authentication session: the user, the refresh token and the last ID token,
// as a JSON file that only the user can read (mode 0600) in a folder only the user can
// enter (0700). It is replaced atomically: written to a new temporary file created
// exclusively beside it, flushed to disk, then renamed over it.

#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/firebase/auth/auth_user.h"

namespace kv::firebase {

struct SavedSession {
    AuthUser user;
    QString refreshToken;
    QString idToken;
    QDateTime idTokenExpiry;

    bool operator==(const SavedSession&) const = default;
};

class SessionFile {
public:
    explicit SessionFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    // Nullopt when there is no file or it is unreadable. Tightens a file whose mode
    // lets others read it.
    [[nodiscard]] std::optional<SavedSession> load() const;
    // Throws std::runtime_error when the file cannot be written.
    void save(const SavedSession& session) const;
    void remove() const;

private:
    QString path_;
};

}  // namespace kv::firebase
