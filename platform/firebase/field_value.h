#pragma once

// Values a document write puts in a field to have the server compute it. They travel in
// QVariantMaps like any other field value and become field transforms on the wire.

#include <QMetaType>
#include <QVariant>

namespace kv::firebase {

class FieldValue {
public:
    enum class Kind { ServerTimestamp, Increment };

    FieldValue() = default;

    // The time of the server when it applies the write.
    static QVariant serverTimestamp();
    // Adds `by` (a qint64 or a double) to the field's number; a missing field counts as 0.
    static QVariant increment(qint64 by);
    static QVariant increment(double by);

    // The sentinel held by `value`, or null when it holds an ordinary value.
    static const FieldValue* from(const QVariant& value);

    Kind kind() const { return kind_; }
    // For Increment: the amount, a qint64 or a double.
    const QVariant& amount() const { return amount_; }

    bool operator==(const FieldValue& other) const {
        return kind_ == other.kind_ && amount_ == other.amount_;
    }

private:
    FieldValue(Kind kind, QVariant amount) : kind_(kind), amount_(std::move(amount)) {}

    Kind kind_ = Kind::ServerTimestamp;
    QVariant amount_;
};

}  // namespace kv::firebase

Q_DECLARE_METATYPE(kv::firebase::FieldValue)
