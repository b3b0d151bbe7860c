/*
 * One mutex guards the list of pieces, the read position and both end flags; each change is made
 * under it and the waiting threads are woken after it is released. The first of finish() and
 * fail() settles the outcome, since each does nothing after the other.
 */
#include "app/services/byte_feed.h"

#include <stdexcept>

namespace {

[[noreturn]] void failed() {
    throw std::runtime_error("the download did not complete");
}

}  // namespace

std::shared_ptr<ByteFeed> ByteFeed::of(QByteArray bytes) {
    auto feed = std::make_shared<ByteFeed>();
    feed->append(std::move(bytes));
    feed->finish();
    return feed;
}

void ByteFeed::append(QByteArray piece) {
    // next() returns an empty array to mean the end, so an empty piece must not enter the list.
    if (piece.isEmpty()) return;
    {
        const std::lock_guard lock(mutex_);
        if (finished_ || failed_) return;
        pieces_.append(std::move(piece));
    }
    changed_.notify_all();
}

void ByteFeed::finish() {
    {
        const std::lock_guard lock(mutex_);
        if (failed_) return;
        finished_ = true;
    }
    changed_.notify_all();
}

void ByteFeed::fail() {
    {
        const std::lock_guard lock(mutex_);
        if (finished_) return;
        failed_ = true;
    }
    changed_.notify_all();
}

QByteArray ByteFeed::next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return taken_ < pieces_.size() || finished_ || failed_; });
    // Failure wins over pieces not yet taken: with three appended and one taken, a fail() makes
    // the following call throw.
    if (failed_) failed();
    if (taken_ == pieces_.size()) return QByteArray();
    return pieces_[taken_++];
}

void ByteFeed::waitForEnd(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return finished_ || failed_; });
    if (failed_) failed();
}

QList<QByteArray> ByteFeed::pieces() {
    std::unique_lock lock(mutex_);
    waitForEnd(lock);
    // The list is complete whatever next() has taken, because reading only moves taken_.
    return pieces_;
}

QByteArray ByteFeed::whole() {
    const QList<QByteArray> all = pieces();
    if (all.size() == 1) return all.first();
    QByteArray out;
    qsizetype size = 0;
    for (const QByteArray& piece : all) size += piece.size();
    out.reserve(size);
    for (const QByteArray& piece : all) out.append(piece);
    return out;
}
