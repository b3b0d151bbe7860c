#pragma once

#include <QDateTime>

#include "platform/box/box_format.h"
#include "platform/box/box_values.h"
#include "platform/box/type_adapter.h"

namespace kv::box {

// Type 18: ms since the epoch as binary64, then 1 for UTC or 0 for local time.
class DateTimeAdapter : public TypeAdapter<QDateTime> {
public:
    int typeId() const override { return static_cast<int>(ValueType::DateTime); }
    QDateTime read(BoxReader& reader) const override;
    void check(BoxReader& reader) const override;
    void write(BoxWriter& writer, const QDateTime& value) const override;
};

// Type 16: ms since the epoch, read as local time. Kept for reading; QDateTime goes out as 18.
class LocalDateTimeAdapter : public TypeAdapter<QDateTime> {
public:
    int typeId() const override { return static_cast<int>(ValueType::LocalDateTime); }
    QDateTime read(BoxReader& reader) const override;
    void check(BoxReader& reader) const override;
    void write(BoxWriter& writer, const QDateTime& value) const override;
};

// Type 17: u8 count, then the decimal text.
class BigIntegerAdapter : public TypeAdapter<BoxBigInteger> {
public:
    int typeId() const override { return static_cast<int>(ValueType::BigInteger); }
    BoxBigInteger read(BoxReader& reader) const override;
    void check(BoxReader& reader) const override;
    void write(BoxWriter& writer, const BoxBigInteger& value) const override;
};

}  // namespace kv::box
