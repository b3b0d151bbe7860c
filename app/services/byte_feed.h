#pragma once

#include <QByteArray>
#include <QList>
#include <condition_variable>
#include <memory>
#include <mutex>

// The bytes of a download as they arrive, for a reader on another thread: the receiving
// thread appends pieces and then finishes or fails the feed; the reader takes the pieces in
// order, waiting for each. Every piece is kept, so the whole body can be had at the end.
class ByteFeed {
public:
    // A feed already finished, holding `bytes`.
    [[nodiscard]] static std::shared_ptr<ByteFeed> of(QByteArray bytes);

    void append(QByteArray piece);
    void finish();
    // The download did not complete: a reader waiting stops. Nothing once finished.
    void fail();

    // The next piece, waiting for it; empty at the end. Throws std::runtime_error once the
    // feed has failed.
    [[nodiscard]] QByteArray next();
    // Every piece, once the feed is finished (waiting for it); throws once it has failed.
    [[nodiscard]] QList<QByteArray> pieces();
    // The pieces joined.
    [[nodiscard]] QByteArray whole();

private:
    void waitForEnd(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable changed_;
    QList<QByteArray> pieces_;
    qsizetype taken_ = 0;  // pieces handed to next()
    bool finished_ = false;
    bool failed_ = false;
};
