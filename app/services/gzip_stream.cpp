/*
 * Drives zlib's inflate over gzip data held whole or fetched in pieces. The constructors set up
 * the decoder, and read() runs it until the caller's room is full or the data ends, calling
 * refill() when the input runs dry. The decoder's position, the running total and the end flag
 * carry over between reads, so they must be made in sequence on one object.
 */
#include "app/services/gzip_stream.h"

#include <zlib.h>

#include <QtEndian>
#include <algorithm>
#include <stdexcept>
#include <string>

struct GzipStream::State {
    z_stream stream{};
    std::function<QByteArray()> more;  // null when given whole, or once it has ended
    QByteArray piece;                  // what the stream reads from now
};

GzipStream::GzipStream(QByteArrayView compressed, qsizetype maxSize)
    : state_(std::make_unique<State>()), maxSize_(maxSize) {
    z_stream& stream = state_->stream;
    // 16 + MAX_WBITS: a gzip header and trailer, not raw zlib.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        state_.reset();
        throw std::runtime_error("gzip: cannot start the decoder");
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
}

// Starts on an empty view, so the first read() finds no input and asks `more` for a piece.
GzipStream::GzipStream(std::function<QByteArray()> more, qsizetype maxSize)
    : GzipStream(QByteArrayView(), maxSize) {
    state_->more = std::move(more);
}

bool GzipStream::refill() {
    State& state = *state_;
    if (!state.more) return false;
    // This frees the previous piece, which zlib's next_in points into, so refill() may run only
    // once avail_in is 0.
    state.piece = state.more();
    if (state.piece.isEmpty()) {
        // Dropping the callback ensures it is not asked again after its empty piece.
        state.more = nullptr;
        return false;
    }
    state.stream.next_in = reinterpret_cast<Bytef*>(state.piece.data());
    state.stream.avail_in = static_cast<uInt>(state.piece.size());
    return true;
}

GzipStream::~GzipStream() {
    if (state_) inflateEnd(&state_->stream);
}

qsizetype GzipStream::sizeHint(QByteArrayView compressed) {
    if (compressed.size() < 18) return 0;
    const auto* trailer = reinterpret_cast<const uchar*>(compressed.data() + compressed.size()) - 4;
    // The trailer's last four bytes hold the size modulo 2^32, so it is only a hint. For 1000
    // compressed bytes the result is at most 1,032,000, whatever they state.
    const qint64 stated = qFromLittleEndian<quint32>(trailer);
    return static_cast<qsizetype>(std::min<qint64>(stated, qint64(compressed.size()) * 1032));
}

qsizetype GzipStream::read(char* out, qsizetype room) {
    constexpr qsizetype kMaxChunk = 1 << 30;  // avail_out is 32 bits
    z_stream& stream = state_->stream;
    qsizetype produced = 0;
    while (!ended_ && produced < room) {
        if (stream.avail_in == 0) refill();
        // Never past the limit: one byte over it is enough to tell.
        const qsizetype chunk = std::min({room - produced, kMaxChunk, maxSize_ - total_ + 1});
        stream.next_out = reinterpret_cast<Bytef*>(out + produced);
        stream.avail_out = static_cast<uInt>(chunk);
        const int status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype got = chunk - static_cast<qsizetype>(stream.avail_out);
        produced += got;
        total_ += got;
        // With a limit of 100 and 98 bytes out, at most 3 more are asked for, and the third makes
        // 101 and throws. Data of exactly 100 bytes passes.
        if (total_ > maxSize_)
            throw std::runtime_error("gzip: the data inflates past the limit of " +
                                     std::to_string(maxSize_) + " bytes");
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0 && !refill()) {
                ended_ = true;
                break;
            }
            // The reset keeps the unread input, so decoding goes on at the next member's header,
            // while total_ keeps counting across members.
            inflateReset(&stream);  // another member follows
            continue;
        }
        if (status != Z_OK)
            throw std::runtime_error(std::string("gzip: ") +
                                     (stream.msg ? stream.msg : "corrupt data"));
        // Input used up with room left means the decoder needs more. With the room full it may
        // still hold output, so the next pass or read goes on.
        if (stream.avail_in == 0 && stream.avail_out != 0 && !refill())
            throw std::runtime_error("gzip: unexpected end of data");
    }
    return produced;
}
