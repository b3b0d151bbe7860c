#pragma once

#include <QByteArray>
#include <limits>

// Inflates a whole gzip stream (concatenated members included). Throws std::runtime_error
// on a malformed or truncated stream. `spare` bytes of capacity are left free after the
// data, so a parser that reads past the end (simdjson's padding) can use it in place.
// Inflating past `maxSize` bytes throws, before more than that is held.
[[nodiscard]] QByteArray gunzip(const QByteArray& compressed, qsizetype spare = 0,
                                qsizetype maxSize = std::numeric_limits<qsizetype>::max() / 2);
