#include "platform/box/crc32.h"

#include <zlib.h>

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace kv::box {
namespace {

// zlib's CRC is the fastest here over long data but pays a fixed cost at every call, which
// doubled the time of checking a box's frames (a few hundred bytes each) one at a time.
// Data shorter than this goes through slicing by 16 instead: table k gives the CRC of a
// byte followed by k zero bytes, so sixteen bytes are folded in with sixteen independent
// lookups (measured: twice zlib's speed on 285 bytes, 0.8 of it from 4 KiB on).
constexpr qsizetype kZlibFrom = 2048;

constexpr quint32 kPolynomial = 0xEDB88320u;  // reflected 0x04C11DB7
constexpr int kSlices = 16;
using Tables = std::array<std::array<quint32, 256>, kSlices>;

constexpr Tables makeTables() {
    Tables tables{};
    for (quint32 byte = 0; byte < 256; ++byte) {
        quint32 crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ kPolynomial : crc >> 1;
        tables[0][byte] = crc;
    }
    for (int slice = 1; slice < kSlices; ++slice) {
        for (int byte = 0; byte < 256; ++byte) {
            const quint32 before = tables[slice - 1][byte];
            tables[slice][byte] = (before >> 8) ^ tables[0][before & 0xff];
        }
    }
    return tables;
}

constexpr Tables kTables = makeTables();

quint32 littleEndianWord(const unsigned char* at) {
    quint32 word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) word = qbswap(word);
    return word;
}

quint32 zlibCrc32(QByteArrayView data) {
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

}  // namespace

quint32 crc32(QByteArrayView data) {
    if (data.size() >= kZlibFrom) return zlibCrc32(data);
    const auto* at = reinterpret_cast<const unsigned char*>(data.data());
    qsizetype left = data.size();
    quint32 crc = 0xFFFFFFFFu;
    const auto& t = kTables;
    for (; left >= kSlices; left -= kSlices, at += kSlices) {
        const quint32 a = littleEndianWord(at) ^ crc;
        const quint32 b = littleEndianWord(at + 4);
        const quint32 c = littleEndianWord(at + 8);
        const quint32 d = littleEndianWord(at + 12);
        crc = t[15][a & 0xff] ^ t[14][(a >> 8) & 0xff] ^ t[13][(a >> 16) & 0xff] ^ t[12][a >> 24] ^
              t[11][b & 0xff] ^ t[10][(b >> 8) & 0xff] ^ t[9][(b >> 16) & 0xff] ^ t[8][b >> 24] ^
              t[7][c & 0xff] ^ t[6][(c >> 8) & 0xff] ^ t[5][(c >> 16) & 0xff] ^ t[4][c >> 24] ^
              t[3][d & 0xff] ^ t[2][(d >> 8) & 0xff] ^ t[1][(d >> 16) & 0xff] ^ t[0][d >> 24];
    }
    for (; left > 0; --left, ++at) crc = (crc >> 8) ^ t[0][(crc ^ *at) & 0xff];
    return ~crc;
}

}  // namespace kv::box
