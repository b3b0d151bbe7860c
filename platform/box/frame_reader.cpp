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

bool FrameReader::nextFramed(RawFrame& frame) {
    const qint64 left = data_.size() - position_;
    if (left == 0) return false;
    if (left < kLengthSize) return stop(QStringLiteral("a partial length field"));
    const char* at = data_.data() + position_;
    const quint32 length = qFromLittleEndian<quint32>(at);
    if (length < kMinFrameLength) return stop(QStringLiteral("a frame length below 8"));
    if (length > left) return stop(QStringLiteral("a frame longer than the rest of the file"));
    frame.offset = position_;
    frame.length = length;
    frame.body = QByteArrayView(at + kLengthSize, length - kMinFrameLength);
    position_ += length;
    return true;
}

bool FrameReader::decidedWithin(qint64 available) const {
    if (available >= data_.size()) return true;
    if (available - position_ < kLengthSize) return false;
    const quint32 length = qFromLittleEndian<quint32>(data_.data() + position_);
    // A length that cannot be right is judged at once; any other needs the whole frame.
    return length < kMinFrameLength || length > data_.size() - position_ ||
           position_ + length <= available;
}

bool FrameReader::checksumMatches(const RawFrame& frame) {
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
