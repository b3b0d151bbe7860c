/*
 * Defines the payload layouts of date-times and big integers, which follow a type byte written
 * elsewhere. For each adapter, read() and check() must consume exactly the bytes that write()
 * produces, or whatever follows in the buffer is misread. check() steps over the payload without
 * building a value.
 */
#include "platform/box/builtin_adapters.h"

#include <algorithm>
#include <cmath>

#include "platform/box/box_reader.h"
#include "platform/box/box_writer.h"

namespace kv::box {
namespace {

// Millisecond values QDateTime can hold; a damaged value must not overflow the cast.
qint64 toMillis(double value) {
    constexpr double kLimit = 8.64e15;  // 100,000,000 days either side of the epoch
    // NaN has to be caught first: std::clamp would pass it through, and casting it to an integer
    // is undefined.
    if (std::isnan(value)) return 0;
    return static_cast<qint64>(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

QDateTime DateTimeAdapter::read(BoxReader& reader) const {
    const qint64 ms = toMillis(reader.readDouble());
    const bool utc = reader.readByte() != 0;
    return QDateTime::fromMSecsSinceEpoch(ms, utc ? Qt::UTC : Qt::LocalTime);
}

// Any bytes make a date-time (toMillis bounds them), so a check only needs them present;
// building one in local time costs a time zone lookup.
void DateTimeAdapter::check(BoxReader& reader) const {
    reader.skip(8);
    reader.skip(1);
}

void DateTimeAdapter::write(BoxWriter& writer, const QDateTime& value) const {
    if (!value.isValid()) throw BoxError(QStringLiteral("Cannot write an invalid date-time."));
    writer.writeDouble(static_cast<double>(value.toMSecsSinceEpoch()));
    // Any spec other than UTC is stored as 0. The instant survives, since the milliseconds count
    // from the epoch, but the value reads back in local time.
    writer.writeByte(value.timeSpec() == Qt::UTC ? 1 : 0);
}

QDateTime LocalDateTimeAdapter::read(BoxReader& reader) const {
    return QDateTime::fromMSecsSinceEpoch(toMillis(reader.readDouble()), Qt::LocalTime);
}

void LocalDateTimeAdapter::check(BoxReader& reader) const {
    reader.skip(8);
}

void LocalDateTimeAdapter::write(BoxWriter& writer, const QDateTime& value) const {
    if (!value.isValid()) throw BoxError(QStringLiteral("Cannot write an invalid date-time."));
    writer.writeDouble(static_cast<double>(value.toMSecsSinceEpoch()));
}

BoxBigInteger BigIntegerAdapter::read(BoxReader& reader) const {
    const quint8 size = reader.readByte();
    return BoxBigInteger{reader.readRaw(size).toByteArray()};
}

void BigIntegerAdapter::check(BoxReader& reader) const {
    // The size byte is consumed first, then that many digits are skipped.
    reader.skip(reader.readByte());
}

void BigIntegerAdapter::write(BoxWriter& writer, const BoxBigInteger& value) const {
    const QByteArray& digits = value.decimal;
    const bool sign = digits.startsWith('-');
    // Requires at least one character after an optional minus and a size that fits the count byte.
    // "-12" passes, with digits checked from index 1; "", "-" and "+5" fail.
    bool valid = digits.size() > (sign ? 1 : 0) && digits.size() <= 255;
    for (qsizetype i = sign ? 1 : 0; valid && i < digits.size(); ++i) {
        valid = digits[i] >= '0' && digits[i] <= '9';
    }
    if (!valid) {
        throw BoxError(QStringLiteral("Cannot write big integer \"%1\": it must be a decimal "
                                      "integer of at most 255 characters.")
                           .arg(QString::fromLatin1(digits.left(32))));
    }
    writer.writeByte(static_cast<quint8>(digits.size()));
    writer.writeRaw(digits);
}

}  // namespace kv::box
