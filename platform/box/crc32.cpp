#include "platform/box/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace kv::box {

quint32 crc32(QByteArrayView data) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const auto* bytes = reinterpret_cast<const Bytef*>(data.data());
    qsizetype left = data.size();
    // zlib takes a uInt count; feed larger buffers in pieces.
    while (left > 0) {
        const auto chunk =
            static_cast<uInt>(std::min<qsizetype>(left, std::numeric_limits<uInt>::max() / 2));
        crc = ::crc32(crc, bytes, chunk);
        bytes += chunk;
        left -= chunk;
    }
    return static_cast<quint32>(crc);
}

}  // namespace kv::box
