/*
 * Copies chosen byte ranges of one file back to back into another. Each range is read through a
 * window on the source and handed piece by piece to a write buffer, so neighbouring small frames
 * share file calls and a frame may be larger than either buffer.
 */
#include "platform/box/compaction.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

#include "platform/box/box_error.h"

namespace kv::box {
namespace {

// Serves sequential reads of the source from one buffer, refilling it at the offset asked.
class ReadBuffer {
public:
    explicit ReadBuffer(BoxFileHandle& file) : file_(file), data_(kCompactionBufferSize, '\0') {}

    // Copies [offset, offset + size) into `sink` in pieces of at most one buffer.
    template <typename Sink>
    void read(qint64 offset, qint64 size, Sink&& sink) {
        while (size > 0) {
            // Also true on the first call, when the window is empty. A short read is fine, because
            // the loop refills at the next offset; only a read of nothing ends the copy.
            if (offset < start_ || offset >= start_ + filled_) {
                start_ = offset;
                filled_ = file_.readAt(offset, data_.data(), data_.size());
                if (filled_ == 0)
                    throw BoxError(QStringLiteral("Could not compact box: Unexpected EOF."));
            }
            const qint64 at = offset - start_;
            // With a full window from 0 to 64,000, a frame of 300 bytes at 63,900 gives a piece of
            // 100, then one of 200 after a refill.
            const qint64 piece = std::min(size, filled_ - at);
            sink(data_.constData() + at, piece);
            offset += piece;
            size -= piece;
        }
    }

private:
    BoxFileHandle& file_;
    QByteArray data_;
    qint64 start_ = 0;
    qint64 filled_ = 0;
};

class WriteBuffer {
public:
    explicit WriteBuffer(BoxFileHandle& file) : file_(file) {
        data_.reserve(kCompactionBufferSize);
    }

    void append(const char* bytes, qint64 size) {
        while (size > 0) {
            // Never zero, because a buffer that fills up is flushed at once below; otherwise this
            // loop would not advance.
            const qint64 piece = std::min<qint64>(size, kCompactionBufferSize - data_.size());
            data_.append(bytes, piece);
            bytes += piece;
            size -= piece;
            if (data_.size() == kCompactionBufferSize) flush();
        }
    }

    void flush() {
        if (data_.isEmpty()) return;
        const QByteArrayView piece(data_);
        file_.writeAt(written_, {&piece, 1});
        written_ += data_.size();
        data_.resize(0);  // keeps the capacity
    }

private:
    BoxFileHandle& file_;
    QByteArray data_;
    qint64 written_ = 0;
};

}  // namespace

void copyFrames(BoxFileHandle& source, BoxFileHandle& target,
                const std::vector<FrameSpan>& frames) {
    ReadBuffer in(source);
    WriteBuffer out(target);
    for (const FrameSpan& frame : frames) {
        in.read(frame.offset, frame.length,
                [&](const char* bytes, qint64 size) { out.append(bytes, size); });
    }
    // Writes the last, partly filled buffer, which append() leaves unwritten.
    out.flush();
}

}  // namespace kv::box
