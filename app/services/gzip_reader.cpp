#include "app/services/gzip_reader.h"

#include <algorithm>

#include "app/services/gzip_stream.h"

QByteArray gunzip(const QByteArray& compressed, qsizetype spare, qsizetype maxSize) {
    GzipStream stream(compressed, maxSize);
    QByteArray out;
    // Sized from the trailer, the usual single member inflates without a copy.
    out.reserve(
        std::min(std::max(GzipStream::sizeHint(compressed), compressed.size() * 4), maxSize) +
        spare);
    constexpr qsizetype kChunk = 1 << 18;
    while (!stream.atEnd()) {
        const qsizetype used = out.size();
        // Fill the room already reserved before growing the buffer.
        const qsizetype room = out.capacity() - used - spare;
        const qsizetype chunk = room > 0 ? room : kChunk;
        out.resize(used + chunk);
        out.resize(used + stream.read(out.data() + used, chunk));
    }
    return out;
}
