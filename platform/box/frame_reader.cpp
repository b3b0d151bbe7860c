/*
 * Tells a clean end of the data from a damaged one and checks a frame's checksum. Each failure
 * goes through one function that reports from position_, so position_ has to be back at the bad
 * frame's start first.
 */
#include "platform/box/frame_reader.h"

#include <QtEndian>

#include "platform/box/box_format.h"
#include "platform/box/crc32.h"

namespace kv::box {

bool FrameReader::next(RawFrame& frame) {
    const qint64 at = position_;
    if (!nextFramed(frame)) return false;
    if (checksumMatches(frame)) return true;
    position_ = at;
    return stop(QStringLiteral("a checksum mismatch"));
}

bool FrameReader::unframed(qint64 left, quint32 length) {
    // No bytes left is the normal end, so nothing is reported.
    if (left == 0) return false;
    if (left < kLengthSize) return stop(QStringLiteral("a partial length field"));
    if (length < kMinFrameLength) return stop(QStringLiteral("a frame length below 8"));
    return stop(QStringLiteral("a frame longer than the rest of the file"));
}

bool FrameReader::checksumMatches(const RawFrame& frame) {
    // The checksum covers the length field too: for a length of 20, the first 16 bytes are summed
    // and the last 4 hold the result.
    const char* at = frame.body.data() - kLengthSize;
    const quint32 stored = qFromLittleEndian<quint32>(at + frame.length - kChecksumSize);
    return stored == crc32(QByteArrayView(at, frame.length - kChecksumSize));
}

void FrameReader::stopAtChecksum(const RawFrame& frame) {
    position_ = frame.offset;
    (void)stop(QStringLiteral("a checksum mismatch"));
}

bool FrameReader::stop(const QString& reason) {
    if (reporter_) reporter_->corruption(position_, data_.size() - position_, reason);
    return false;
}

}  // namespace kv::box
