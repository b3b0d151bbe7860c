#include "app/providers/user/user_save_scheduler.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <exception>

#include "platform/async/async.h"

UserSaveScheduler::UserSaveScheduler(QString label, std::chrono::milliseconds delay, Writer writer,
                                     QObject* parent)
    : QObject(parent), label_(std::move(label)), delay_(delay), writer_(std::move(writer)) {}

void UserSaveScheduler::setOwner(std::optional<QString> uid) {
    if (owner_ == uid) return;
    if (owner_) cancel();
    owner_ = std::move(uid);
}

void UserSaveScheduler::schedule(const QString& id) {
    const quint64 token = ++nextToken_;
    pending_.insert(id, token);
    kv::detach(label_, saveAfterPause(id, token));
}

void UserSaveScheduler::saveNow(const QString& id) {
    kv::detach(label_, run(id));
}

void UserSaveScheduler::cancel() {
    ++generation_;
    pending_.clear();
    again_.clear();
}

QCoro::Task<> UserSaveScheduler::flush() {
    if (!owner_) co_return;
    QPointer<UserSaveScheduler> self(this);
    // The pauses still waiting find their token gone and end without a second save.
    const QList<QString> due = pending_.keys();
    pending_.clear();
    for (const QString& id : due) saveNow(id);
    while (self && !running_.isEmpty()) co_await qCoro(this, &UserSaveScheduler::settled);
}

QCoro::Task<> UserSaveScheduler::saveAfterPause(QString id, quint64 token) {
    QPointer<UserSaveScheduler> self(this);
    co_await QCoro::sleepFor(delay_);
    // Only the check that still finds its own token saves: a later change or a cancel
    // replaced or removed it.
    if (!self || pending_.value(id) != token) co_return;
    pending_.remove(id);
    auto runTask = run(id);
    co_await std::move(runTask);
}

QCoro::Task<> UserSaveScheduler::run(QString id) {
    if (running_.contains(id)) {
        again_.insert(id);
        co_return;
    }
    running_.insert(id);
    QPointer<UserSaveScheduler> self(this);
    std::exception_ptr failure;
    do {
        if (!owner_) continue;
        try {
            auto writeTask = writer_(Save{*owner_, id, generation_});
            co_await std::move(writeTask);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        if (failure) break;
    } while (again_.remove(id));
    // A failed writer still releases the item, so its next change is saved.
    running_.remove(id);
    again_.remove(id);
    if (running_.isEmpty()) emit settled();
    if (failure) std::rethrow_exception(failure);
}
