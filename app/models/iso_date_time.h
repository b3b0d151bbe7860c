#pragma once

#include <QDateTime>
#include <QStringView>
#include <optional>
#include <string_view>

// Parses an ISO-8601 date or date-time: "2024-05-01", "2024-05-01T10:20", "20240501 102030",
// "2024-05-01T10:20:30.123456Z", "2024-05-01 10:20:30+03:00". Date and time are separated by
// "T" or a blank; the fraction of a second may have any number of digits (kept to the
// millisecond, the rest cut off). With a zone designator (Z or a numeric offset) the result is
// a UTC time, without one a local time. Anything else, or an impossible date, gives nullopt.
[[nodiscard]] std::optional<QDateTime> parseIsoDateTime(QStringView text);
// The same for UTF-8 text (any non-ASCII character fails, as above).
[[nodiscard]] std::optional<QDateTime> parseIsoDateTime(std::string_view utf8);
