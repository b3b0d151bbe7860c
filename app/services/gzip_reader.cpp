#include "app/services/gzip_reader.h"

#include <zlib.h>

#include <QtEndian>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// The trailer states the (last) member's size modulo 2^32: only a hint, bounded by the
// best ratio deflate reaches, so a forged trailer cannot ask for a huge buffer.
qsizetype expectedSize(const QByteArray& compressed) {
    if (compressed.size() < 18) return 0;
    const auto* trailer = reinterpret_cast<const uchar*>(compressed.constEnd()) - 4;
    const qint64 stated = qFromLittleEndian<quint32>(trailer);
    return static_cast<qsizetype>(std::min<qint64>(stated, qint64(compressed.size()) * 1032));
}

}  // namespace

QByteArray gunzip(const QByteArray& compressed, qsizetype spare, qsizetype maxSize) {
    z_stream stream{};
    // 16 + MAX_WBITS: a gzip header and trailer, not raw zlib.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw std::runtime_error("gzip: cannot start the decoder");
    QByteArray out;
    // Sized from the trailer, the usual single member inflates without a copy.
    out.reserve(std::min(std::max(expectedSize(compressed), compressed.size() * 4), maxSize) +
                spare);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    constexpr qsizetype kChunk = 1 << 18;
    constexpr qsizetype kMaxChunk = 1 << 30;  // avail_out is 32 bits
    while (true) {
        const qsizetype used = out.size();
        // Fill the room already reserved before growing the buffer.
        const qsizetype room = out.capacity() - used - spare;
        // Never past the limit: a bomb fails when it reaches it, its memory bounded by it.
        const qsizetype chunk = std::min({room > 0 ? room : kChunk, kMaxChunk, maxSize - used + 1});
        out.resize(used + chunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        stream.avail_out = static_cast<uInt>(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(used + chunk - static_cast<qsizetype>(stream.avail_out));
        if (out.size() > maxSize) {
            inflateEnd(&stream);
            throw std::runtime_error("gzip: the data inflates past the limit of " +
                                     std::to_string(maxSize) + " bytes");
        }
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0) break;
            inflateReset(&stream);  // another member follows
            continue;
        }
        if (status != Z_OK) {
            const std::string message = stream.msg ? stream.msg : "corrupt data";
            inflateEnd(&stream);
            throw std::runtime_error("gzip: " + message);
        }
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            throw std::runtime_error("gzip: unexpected end of data");
        }
    }
    inflateEnd(&stream);
    return out;
}
