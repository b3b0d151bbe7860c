#pragma once

// Constants of the box file format, shared by the frame reader, the frame writer and the
// value codec. FORMAT.md in this folder describes the format; change both together.

#include <QtGlobal>

namespace kv::box {

// Frame: u32 length | key | value (absent in a deletion frame) | u32 CRC-32 of the bytes
// before it. All integers are little-endian.
inline constexpr int kLengthSize = 4;
inline constexpr int kChecksumSize = 4;
inline constexpr quint32 kMinFrameLength = kLengthSize + kChecksumSize;
inline constexpr quint64 kMaxFrameLength = 0xFFFFFFFFu;

// First byte of a key.
inline constexpr quint8 kIntKey = 0;   // then u32
inline constexpr quint8 kTextKey = 1;  // then u8 byte count and UTF-8
inline constexpr qint64 kMaxIntKey = 0xFFFFFFFFll;
inline constexpr int kMaxTextKeyBytes = 255;

// First byte of a typed value.
enum class ValueType : quint8 {
    Null = 0,
    Int = 1,  // binary64, read back truncated
    Double = 2,
    Bool = 3,
    Text = 4,
    Bytes = 5,
    IntList = 6,
    DoubleList = 7,
    BoolList = 8,
    TextList = 9,
    List = 10,  // elements are typed values
    Map = 11,   // keys and values are typed values
    References = 12,
    LocalDateTime = 16,  // ms since the epoch, read as local time
    BigInteger = 17,     // u8 count, decimal digits
    DateTime = 18,       // ms since the epoch, then u8: 1 = UTC, 0 = local
};

// Typed values nest at most this deep: a frame's value is at depth 1, and the elements of
// a list or map and the fields of a record are one deeper than it. Each level costs a stack
// frame in the reader and the writer, so both refuse deeper values; the app's records nest a
// few levels, and 64 keeps a crafted file far from the end of any thread's stack.
inline constexpr int kMaxValueDepth = 64;

// Adapter type ids 0..223 are stored as id + 32; the built-in adapters sit at 16, 17, 18.
inline constexpr int kAdapterTypeBase = 32;
inline constexpr int kMaxAdapterTypeId = 223;

// Records: u8 field count, then per field u8 number and a typed value.
inline constexpr int kMaxRecordFields = 255;

// The frames of one write go out in one gathered write. They are encoded into pieces
// that start at 4,096 bytes and that end after the frame that fills 256 KiB, so a large
// batch never reallocates and copies one huge buffer.
inline constexpr qsizetype kInitialWriteBuffer = 4096;
inline constexpr qsizetype kWritePieceSize = 256 * 1024;
inline constexpr qsizetype kCompactionBufferSize = 64000;

// Compact after a write when superseded > 60 and superseded > 0.15 * live.
inline constexpr qint64 kCompactMinSuperseded = 60;
inline constexpr double kCompactRatio = 0.15;

// File names: lower-cased box name + extension.
inline constexpr char kBoxExtension[] = ".box";
inline constexpr char kCompactionExtension[] = ".boxc";
inline constexpr char kLockExtension[] = ".lock";

}  // namespace kv::box
