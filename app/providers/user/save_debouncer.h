#pragma once

// The per-item pause before a Firestore save: every change takes a fresh token, and only
// the check that still finds its own token current saves. A sequence number, not a time,
// because two changes can fall within one clock tick.

#include <QHash>
#include <QSet>
#include <QString>

class SaveDebouncer {
public:
    // A new token for `id`; any earlier token of `id` stops being current.
    [[nodiscard]] quint64 note(const QString& id) {
        const quint64 token = ++next_;
        pending_.insert(id, token);
        return token;
    }
    [[nodiscard]] bool isCurrent(const QString& id, quint64 token) const {
        return pending_.value(id) == token;
    }
    // Settles `id` when `token` is still its current one.
    void settle(const QString& id, quint64 token) {
        if (isCurrent(id, token)) pending_.remove(id);
    }
    // No pending save of any item stays current.
    void cancelAll() { pending_.clear(); }
    [[nodiscard]] bool hasPending() const { return !pending_.isEmpty(); }

private:
    quint64 next_ = 0;
    QHash<QString, quint64> pending_;
};

// One Firestore save per item at a time, so an older write can never land after a newer
// one: a save asked for while one runs is folded into one more run after it.
class SaveGate {
public:
    // False when a save of `id` runs; it then runs once more when done.
    [[nodiscard]] bool begin(const QString& id) {
        if (running_.contains(id)) {
            again_.insert(id);
            return false;
        }
        running_.insert(id);
        return true;
    }
    // After a run: true when another run of `id` is due, else `id` is released.
    [[nodiscard]] bool repeat(const QString& id) {
        if (again_.remove(id)) return true;
        running_.remove(id);
        return false;
    }

private:
    QSet<QString> running_;
    QSet<QString> again_;
};
