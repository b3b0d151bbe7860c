#pragma once

// When a per-user holder's record goes to Firestore. A change is saved after a pause that
// every further change of the same item restarts; an item has one save running at a time,
// and a save asked for while one runs is folded into one more run after it, so an older
// stalled write never lands after a newer one. Every save belongs to the owner and the
// generation it started under: a cancel (the holder's clearAll) or a change of owner drops
// pending saves, and a running one learns through isLive() that its result is stale. A flush
// (the end of the program, a logout) starts every pending save at once and waits for them.
//
// The scheduler decides when and for whom; the holder's writer decides what is written.

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class UserSaveScheduler : public QObject {
    Q_OBJECT

public:
    // One run of the writer: the item, the owner its document is written under, and the
    // generation it belongs to.
    struct Save {
        QString uid;
        QString id;
        quint64 generation = 0;
    };
    // Writes the record the holder now holds for `save.id`. Runs only while an owner is set.
    using Writer = std::function<QCoro::Task<>(Save)>;

    // `label` names the scheduler's detached work in failure logs.
    UserSaveScheduler(QString label, std::chrono::milliseconds delay, Writer writer,
                      QObject* parent = nullptr);

    [[nodiscard]] std::optional<QString> owner() const { return owner_; }
    // Another uid than the current owner cancels everything of the former one. Changes made
    // before any owner was set keep their pending saves.
    void setOwner(std::optional<QString> uid);

    void setDelay(std::chrono::milliseconds delay) { delay_ = delay; }
    // Saves `id` after the pause, unless it changes again or a cancel comes first.
    void schedule(const QString& id);
    // Saves `id` now (after any running save of it); a pending pause of `id` stays.
    void saveNow(const QString& id);
    // Drops every pending save and every repeat still due; running saves become stale.
    void cancel();
    // Starts every pending save now and completes when no save runs any more (a failed one
    // counts as ended). Without an owner there is nobody to write for: pending saves stay.
    QCoro::Task<> flush();

    // Whether the result of `save` still counts: no cancel and no change of owner since.
    [[nodiscard]] bool isLive(const Save& save) const { return save.generation == generation_; }
    [[nodiscard]] bool hasPending() const { return !pending_.isEmpty(); }
    [[nodiscard]] bool isRunning(const QString& id) const { return running_.contains(id); }

Q_SIGNALS:
    // A save ended and no other runs.
    void settled();

private:
    QCoro::Task<> saveAfterPause(QString id, quint64 token);
    QCoro::Task<> run(QString id);

    QString label_;
    std::chrono::milliseconds delay_;
    Writer writer_;
    std::optional<QString> owner_;
    quint64 generation_ = 0;
    // A sequence number per change, not a time: two changes can fall within one clock tick.
    quint64 nextToken_ = 0;
    QHash<QString, quint64> pending_;  // id -> token of its latest change
    QSet<QString> running_;
    QSet<QString> again_;  // running ids asked for once more
};
