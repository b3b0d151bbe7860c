#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include "platform/box/box_format.h"

namespace kv::box {

// A frame whose length and checksum are sound; `body` lies between the length field and
// the checksum (key, then the value unless it is a deletion frame).
struct RawFrame {
    qint64 offset = 0;
    quint32 length = 0;
    QByteArrayView body;
};

// Walks the frames of a box file held in memory. It only judges framing and checksums;
// the caller decodes the body and decides what to do with a damaged tail.
class FrameReader {
public:
    class Reporter {
    public:
        virtual ~Reporter() = default;
        // The frame at `offset` is unreadable; `bytes` bytes from there on are unusable.
        virtual void corruption(qint64 offset, qint64 bytes, const QString& reason) = 0;
    };

    // Reads `data` from `position`, a frame's start.
    FrameReader(QByteArrayView data, Reporter* reporter, qint64 position = 0)
        : data_(data), reporter_(reporter), position_(position) {}

    // The next frame; false at the end of the data or at the first unreadable frame,
    // which is reported. position() then tells where the readable frames end.
    [[nodiscard]] bool next(RawFrame& frame);
    [[nodiscard]] qint64 position() const { return position_; }

    // The next frame by its length alone, for a caller that checks many checksums at once:
    // like next() but without the checksum.
    [[nodiscard]] bool nextFramed(RawFrame& frame) {
        // Inline, as an open frames every frame of the file through here.
        const qint64 left = data_.size() - position_;
        const char* at = data_.data() + position_;
        const quint32 length = left >= kLengthSize ? qFromLittleEndian<quint32>(at) : 0;
        if (length < kMinFrameLength || length > left) return unframed(left, length);
        frame.offset = position_;
        frame.length = length;
        frame.body = QByteArrayView(at + kLengthSize, length - kMinFrameLength);
        position_ += length;
        return true;
    }
    // Whether the first `available` bytes of the data decide what nextFramed() gives next,
    // for a caller that reads the data in pieces.
    [[nodiscard]] bool decidedWithin(qint64 available) const {
        if (available >= data_.size()) return true;
        if (available - position_ < kLengthSize) return false;
        const quint32 length = qFromLittleEndian<quint32>(data_.data() + position_);
        // A length that cannot be right is judged at once; any other needs the whole frame.
        return length < kMinFrameLength || length > data_.size() - position_ ||
               position_ + length <= available;
    }
    // Whether a frame from nextFramed() has the checksum it should.
    [[nodiscard]] static bool checksumMatches(const RawFrame& frame);
    // Takes the frame at `frame` (from nextFramed) as the first unreadable one, for its
    // checksum: it is reported and position() goes back to it.
    void stopAtChecksum(const RawFrame& frame);

private:
    bool stop(const QString& reason);
    // Where nextFramed finds no frame: `left` bytes remain, the first four of them
    // `length` when there are four.
    bool unframed(qint64 left, quint32 length);

    QByteArrayView data_;
    Reporter* reporter_;
    qint64 position_ = 0;
};

}  // namespace kv::box
