/*
 * Reads typed values out of a map by key, with one function per rule for missing and wrongly typed
 * values. The plain readers give an empty or zero value for an absent key, the optional ones
 * nullopt, and the required ones throw. A value of the wrong kind throws a RecordError built by
 * wrongType, except in rating, dateTime and dateTimeOrNow, which fall back quietly. Timestamps are
 * handed out in local time.
 */
#include "app/models/map_view/map_rules.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "app/models/iso_date_time.h"

namespace mapread {

namespace {

// A string_view need not end in a zero, so the length is passed along.
QString keyText(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// Cuts towards zero (3.9 gives 3, -3.9 gives -3) and clamps to the qint64 range. NaN has to be
// refused first, because it would pass both limit comparisons and reach the cast.
qint64 truncateToInt(double value, std::string_view key, const ValueView& found) {
    if (!std::isfinite(value)) throw wrongType(key, QStringLiteral("a finite number"), found);
    // The literal isn't representable as a double and rounds up to 2^63, one above the largest
    // qint64. Hence the >= below: casting 2^63 itself would be undefined behaviour.
    constexpr double kLimit = 9223372036854775807.0;  // 2^63
    if (value >= kLimit) return std::numeric_limits<qint64>::max();
    if (value <= -kLimit) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(value));
}

// The decimal forms a rating text may take: optional sign, digits with an optional point
// and exponent, or NaN and Infinity; blanks around it are allowed.
double parseDecimal(const QString& text) {
    // Static, so the pattern is compiled once and not for each rating.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|NaN|Infinity)$)"));
    const QString trimmed = text.trimmed();
    // Text of any other form counts as 0: " 8.5 " gives 8.5, but "8,5" gives 0.
    if (!pattern.match(trimmed).hasMatch()) return 0.0;
    const bool negative = trimmed.startsWith(u'-');
    // Testing the end of the text covers the signed forms as well, such as "+NaN".
    if (trimmed.endsWith(QLatin1StringView("NaN"))) return std::numeric_limits<double>::quiet_NaN();
    if (trimmed.endsWith(QLatin1StringView("Infinity"))) {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    bool ok = false;
    const double value = QStringView(trimmed).toDouble(&ok);
    return ok ? value : 0.0;
}

}  // namespace

// Only builds the error; the caller throws it. The three texts go into one arg call, so a "%2"
// inside a key is not replaced in turn.
RecordError wrongType(std::string_view key, const QString& expected, const ValueView& found) {
    return RecordError(QStringLiteral("\"%1\" must be %2, found %3")
                           .arg(keyText(key), expected, found.describeKind()));
}

// Absent gives an empty text here, whereas requiredText throws for it and optionalText reports
// nullopt.
QString text(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (value.isAbsent()) return {};
    if (value.kind() != ValueKind::Text) throw wrongType(key, QStringLiteral("a text"), value);
    return value.toText();
}

// No conversion takes place: 3.0 held as a double throws here, while lenientInt turns it into 3.
qint64 strictInt(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (value.isAbsent()) return 0;
    if (value.kind() != ValueKind::Int) throw wrongType(key, QStringLiteral("an integer"), value);
    return value.toInt();
}

qint64 lenientInt(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    switch (value.kind()) {
        case ValueKind::Missing:
        case ValueKind::Null:
            return 0;
        case ValueKind::Int:
            return value.toInt();
        case ValueKind::Double:
            // The original value goes along so that an infinite or NaN number can be reported
            // under its key.
            return truncateToInt(value.toDouble(), key, value);
        default:
            throw wrongType(key, QStringLiteral("a number"), value);
    }
}

bool flag(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (value.isAbsent()) return false;
    if (value.kind() != ValueKind::Bool) throw wrongType(key, QStringLiteral("a bool"), value);
    return value.toBool();
}

// One element that isn't a text fails the whole list, and the error then describes that element,
// not the list.
QStringList textList(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (value.isAbsent()) return {};
    if (value.kind() != ValueKind::List) {
        throw wrongType(key, QStringLiteral("a list of texts"), value);
    }
    const QList<ValueView> elements = value.toList();
    QStringList result;
    result.reserve(elements.size());
    for (const ValueView& element : elements) {
        if (element.kind() != ValueKind::Text) {
            throw wrongType(key, QStringLiteral("a list of texts"), element);
        }
        result.append(element.toText());
    }
    return result;
}

// Never throws for a wrong kind. The result may still be NaN or infinite, as parseDecimal accepts
// those words, so callers that sort or average must expect it.
double rating(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (value.isNumber()) return value.toDouble();
    if (value.kind() == ValueKind::Text) return parseDecimal(value.toText());
    // Absent values read as "0"; bools, lists, maps and timestamps never form a number.
    return 0.0;
}

// Unlike the timestamp readers below, this one also takes texts and integers, and gives nullopt
// for whatever it can't read.
std::optional<QDateTime> dateTime(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    switch (value.kind()) {
        case ValueKind::Timestamp:
            return value.toTimestamp().toLocalTime();
        case ValueKind::Text:
            // When the value offers its text as UTF-8, it is parsed in place and no QString has to
            // be built.
            if (const std::optional<std::string_view> utf8 = value.jsonText()) {
                return parseIsoDateTime(*utf8);
            }
            return parseIsoDateTime(value.toText());
        // 20240501 is read as year 2024, month 05, day 01, at local midnight. A 13-digit number,
        // such as a count of milliseconds, matches no form and gives nullopt.
        case ValueKind::Int:
            // An integer's decimal form can still be a compact date (20240501).
            return parseIsoDateTime(QString::number(value.toInt()));
        default:
            return std::nullopt;
    }
}

// The fallback is the moment of the call, so reading the same undated map twice gives two
// different times.
QDateTime dateTimeOrNow(const MapView& map, std::string_view key) {
    if (std::optional<QDateTime> parsed = dateTime(map, key)) return std::move(*parsed);
    return QDateTime::currentDateTime();
}

// An empty text that is present stays an empty text and does not become nullopt.
std::optional<QString> optionalText(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (value.isAbsent()) return std::nullopt;
    if (value.kind() != ValueKind::Text) throw wrongType(key, QStringLiteral("a text"), value);
    return value.toText();
}

// No separate test for absence is needed: an absent value isn't of kind Text, so it throws too.
QString requiredText(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (value.kind() != ValueKind::Text) throw wrongType(key, QStringLiteral("a text"), value);
    return value.toText();
}

bool requiredBool(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (value.kind() != ValueKind::Bool) throw wrongType(key, QStringLiteral("a bool"), value);
    return value.toBool();
}

qint64 requiredInt(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (value.kind() != ValueKind::Int) throw wrongType(key, QStringLiteral("an integer"), value);
    return value.toInt();
}

// Absent gives nullopt, but a present value that isn't a number, such as the text "0.5", throws.
std::optional<double> optionalNumber(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (value.isAbsent()) return std::nullopt;
    if (!value.isNumber()) throw wrongType(key, QStringLiteral("a number"), value);
    return value.toDouble();
}

double requiredNumber(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (!value.isNumber()) throw wrongType(key, QStringLiteral("a number"), value);
    return value.toDouble();
}

// Date texts are refused here, even ones that dateTime would parse.
QDateTime requiredTimestamp(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (value.kind() != ValueKind::Timestamp) {
        throw wrongType(key, QStringLiteral("a timestamp"), value);
    }
    return value.toTimestamp().toLocalTime();
}

// Only absence gives nullopt; a present value of another kind still throws, so a malformed date
// isn't mistaken for an unset one.
std::optional<QDateTime> optionalTimestamp(const MapView& map, std::string_view key) {
    const ValueView value = map.value(key);
    if (value.isAbsent()) return std::nullopt;
    if (value.kind() != ValueKind::Timestamp) {
        throw wrongType(key, QStringLiteral("a timestamp"), value);
    }
    return value.toTimestamp().toLocalTime();
}

}  // namespace mapread
