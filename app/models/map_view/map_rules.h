#pragma once

// The field rules shared by the record readers. Each reads one key of a map view; a value
// that breaks its rule throws RecordError naming the key.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string_view>

#include "app/models/map_view/map_view.h"
#include "app/models/map_view/record_error.h"

namespace mapread {

// Catalogue rules.
// Text; missing or null gives "".
[[nodiscard]] QString text(const MapView& map, std::string_view key);
// Integer only (150.0 fails); missing or null gives 0.
[[nodiscard]] qint64 strictInt(const MapView& map, std::string_view key);
// Any number, truncated toward zero; missing or null gives 0.
[[nodiscard]] qint64 lenientInt(const MapView& map, std::string_view key);
// Bool; missing or null gives false.
[[nodiscard]] bool flag(const MapView& map, std::string_view key);
// A list of texts only; missing or null gives an empty list.
[[nodiscard]] QStringList textList(const MapView& map, std::string_view key);
// A number as a double; a text is parsed as a decimal; anything else, or a text that is no
// number, gives 0.0. Never fails.
[[nodiscard]] double rating(const MapView& map, std::string_view key);
// A timestamp (as local time) or an ISO-8601 text; nullopt when missing, null or not a date.
// Never fails.
[[nodiscard]] std::optional<QDateTime> dateTime(const MapView& map, std::string_view key);
// dateTime(), or the current local time when it gives none (read only then: it costs a
// time-zone look-up).
[[nodiscard]] QDateTime dateTimeOrNow(const MapView& map, std::string_view key);
// Text or absent.
[[nodiscard]] std::optional<QString> optionalText(const MapView& map, std::string_view key);

// User-record rules.
[[nodiscard]] QString requiredText(const MapView& map, std::string_view key);
[[nodiscard]] bool requiredBool(const MapView& map, std::string_view key);
// Integer only; missing or null fails.
[[nodiscard]] qint64 requiredInt(const MapView& map, std::string_view key);
[[nodiscard]] std::optional<double> optionalNumber(const MapView& map, std::string_view key);
[[nodiscard]] double requiredNumber(const MapView& map, std::string_view key);
// A Firestore timestamp only (an ISO text does not do), as local time.
[[nodiscard]] QDateTime requiredTimestamp(const MapView& map, std::string_view key);
[[nodiscard]] std::optional<QDateTime> optionalTimestamp(const MapView& map, std::string_view key);

// The error for `key` holding `found` where `expected` belongs.
[[nodiscard]] RecordError wrongType(std::string_view key, const QString& expected,
                                    const ValueView& found);

// Runs `read`; a RecordError it throws is rethrown with "<kind> <id>: " in front, so a log
// names the item that failed.
template <typename Read>
auto withContext(const char* kind, const QString& id, Read&& read) -> decltype(read()) {
    try {
        return std::invoke(std::forward<Read>(read));
    } catch (const RecordError& error) {
        throw RecordError(
            QStringLiteral("%1 \"%2\": %3").arg(QLatin1StringView(kind), id, error.message()));
    }
}

}  // namespace mapread
