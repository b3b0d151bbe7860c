#include "platform/box/crc32.h"

#include <zlib.h>

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KV_CRC_FOLDS 1

// Carry-less multiplication folds 16 bytes at a time into a 128-bit remainder, four lanes
// side by side, then reduces it to the 32-bit CRC (Barrett). The constants are powers of x
// modulo the (bit-reflected) polynomial: x^(4*128+32) and x^(4*128-32) to fold across four
// lanes, x^(128+32) and x^(128-32) across one, x^64 for the last 64 bits, and the
// polynomial with its Barrett quotient floor(x^64 / P). Several times zlib's speed on a
// processor that has the instruction; checked against zlib byte for byte by the tests.
#define KV_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

KV_FOLD_TARGET inline __m128i loadBlock(const unsigned char* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

// `x` carried across 128 bits (by the constants `k`) onto `next`.
KV_FOLD_TARGET inline __m128i foldBlock(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

KV_FOLD_TARGET quint32 foldedState(quint32 state, const unsigned char* at, qsizetype blocks) {
    const __m128i acrossFour = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i acrossOne = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    __m128i x = _mm_xor_si128(loadBlock(at), _mm_cvtsi32_si128(int(state)));
    at += 16;
    --blocks;
    if (blocks >= 3) {
        __m128i lanes[4] = {x, loadBlock(at), loadBlock(at + 16), loadBlock(at + 32)};
        at += 48;
        blocks -= 3;
        for (; blocks >= 4; blocks -= 4, at += 64) {
            for (int lane = 0; lane < 4; ++lane) {
                lanes[lane] = foldBlock(lanes[lane], acrossFour, loadBlock(at + 16 * lane));
            }
        }
        x = foldBlock(lanes[0], acrossOne, lanes[1]);
        x = foldBlock(x, acrossOne, lanes[2]);
        x = foldBlock(x, acrossOne, lanes[3]);
    }
    for (; blocks > 0; --blocks, at += 16) x = foldBlock(x, acrossOne, loadBlock(at));
    // 128 bits to 64, then to 32.
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    x = _mm_xor_si128(_mm_clmulepi64_si128(x, acrossOne, 0x10), _mm_srli_si128(x, 8));
    const __m128i x64 = _mm_cvtsi64_si128(0x163cd6124LL);
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), x64, 0x00),
                      _mm_srli_si128(x, 4));
    // Barrett reduction.
    const __m128i barrett = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return quint32(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

bool canFold() {
    static const bool supported =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}
#endif

}  // namespace

quint32 crc32(QByteArrayView data) {
    const auto* at = reinterpret_cast<const unsigned char*>(data.data());
    qsizetype left = data.size();
    quint32 crc = 0xFFFFFFFFu;
    const auto& t = kTables;
#ifdef KV_CRC_FOLDS
    if (left >= 16 && canFold()) {
        const qsizetype blocks = left / 16;
        crc = foldedState(crc, at, blocks);
        at += blocks * 16;
        left -= blocks * 16;
        for (; left > 0; --left, ++at) crc = (crc >> 8) ^ t[0][(crc ^ *at) & 0xff];
        return ~crc;
    }
#endif
    if (data.size() >= kZlibFrom) return zlibCrc32(data);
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
