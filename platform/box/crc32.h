#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace kv::box {

// The CRC-32 of zlib and PNG ("123456789" gives 0xCBF43926).
[[nodiscard]] quint32 crc32(QByteArrayView data);

}  // namespace kv::box
