#include "platform/box/frame_reader.h"

#include <QtEndian>

#include "platform/box/box_format.h"
#include "platform/box/crc32.h"

namespace kv::box {

bool FrameReader::next(RawFrame& frame) {
    const qint64 left = data_.size() - position_;
    if (left == 0) return false;
    if (left < kLengthSize) return stop(QStringLiteral("a partial length field"));
    const char* at = data_.data() + position_;
    const quint32 length = qFromLittleEndian<quint32>(at);
    if (length < kMinFrameLength) return stop(QStringLiteral("a frame length below 8"));
    if (length > left) return stop(QStringLiteral("a frame longer than the rest of the file"));
    const quint32 stored = qFromLittleEndian<quint32>(at + length - kChecksumSize);
    if (stored != crc32(QByteArrayView(at, length - kChecksumSize))) {
        return stop(QStringLiteral("a checksum mismatch"));
    }
    frame.offset = position_;
    frame.length = length;
    frame.body = QByteArrayView(at + kLengthSize, length - kMinFrameLength);
    position_ += length;
    return true;
}

bool FrameReader::stop(const QString& reason) {
    if (reporter_) reporter_->corruption(position_, data_.size() - position_, reason);
    return false;
}

}  // namespace kv::box
