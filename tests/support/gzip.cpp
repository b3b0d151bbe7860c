/*
 * Compresses a byte array in memory with zlib, in a single deflate call.
 */
#include "tests/support/gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace kv::test {

QByteArray gzip(const QByteArray& bytes) {
    z_stream stream{};
    // Adding 16 to the window bits selects the gzip wrapper instead of the zlib one.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Sized for the worst case, so one Z_FINISH call can reach Z_STREAM_END.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

}  // namespace kv::test
