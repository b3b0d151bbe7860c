#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <limits>
#include <memory>

// Inflates a gzip stream (concatenated members included) piece by piece, so a reader can
// work on the text as it comes instead of holding all of it. Throws std::runtime_error on
// a malformed or truncated stream, and once more than `maxSize` bytes would come out (a
// gzip bomb fails when it reaches the limit, its memory bounded by it).
class GzipStream {
public:
    explicit GzipStream(QByteArrayView compressed,
                        qsizetype maxSize = std::numeric_limits<qsizetype>::max() / 2);
    // The compressed bytes as they come: `more` gives the next piece, empty at the end (it
    // may wait for it, and throw). A stream read in pieces inflates as the whole would.
    GzipStream(std::function<QByteArray()> more, qsizetype maxSize);
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // Inflates up to `room` bytes into `out` and gives how many came out; 0 only at the end
    // of the stream. The bytes of `compressed` must stay put until then.
    qsizetype read(char* out, qsizetype room);
    [[nodiscard]] bool atEnd() const { return ended_; }
    // Bytes inflated so far.
    [[nodiscard]] qsizetype total() const { return total_; }
    // What the trailer states the (last) member's size is, bounded by the best ratio deflate
    // reaches, so a forged trailer cannot ask for a huge buffer; 0 when too short to say.
    [[nodiscard]] static qsizetype sizeHint(QByteArrayView compressed);

private:
    // Takes the next piece of a stream given in pieces; false at its end.
    bool refill();

    struct State;
    std::unique_ptr<State> state_;
    qsizetype maxSize_;
    qsizetype total_ = 0;
    bool ended_ = false;
};
