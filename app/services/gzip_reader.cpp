#include "app/services/gzip_reader.h"

#include <zlib.h>

#include <stdexcept>
#include <string>

QByteArray gunzip(const QByteArray& compressed) {
    z_stream stream{};
    // 16 + MAX_WBITS: a gzip header and trailer, not raw zlib.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw std::runtime_error("gzip: cannot start the decoder");
    QByteArray out;
    out.reserve(compressed.size() * 4);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    constexpr qsizetype kChunk = 1 << 18;
    while (true) {
        const qsizetype used = out.size();
        out.resize(used + kChunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        stream.avail_out = static_cast<uInt>(kChunk);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(used + kChunk - static_cast<qsizetype>(stream.avail_out));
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
