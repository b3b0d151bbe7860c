#pragma once

#include <QByteArray>

// Inflates a whole gzip stream (concatenated members included). Throws std::runtime_error
// on a malformed or truncated stream. `spare` bytes of capacity are left free after the
// data, so a parser that reads past the end (simdjson's padding) can use it in place.
[[nodiscard]] QByteArray gunzip(const QByteArray& compressed, qsizetype spare = 0);
