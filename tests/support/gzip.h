#pragma once

#include <QByteArray>

namespace kv::test {

// `bytes` in the gzip format, as the library's section files are stored.
QByteArray gzip(const QByteArray& bytes);

}  // namespace kv::test
