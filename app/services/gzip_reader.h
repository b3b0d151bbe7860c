#pragma once

#include <QByteArray>

// Inflates a whole gzip stream (concatenated members included). Throws std::runtime_error
// on a malformed or truncated stream.
[[nodiscard]] QByteArray gunzip(const QByteArray& compressed);
