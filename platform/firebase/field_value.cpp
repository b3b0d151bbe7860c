/*
 * Wraps server-computed field values in QVariants, and from() finds them again by their exact
 * metatype.
 */
#include "platform/firebase/field_value.h"

namespace kv::firebase {

QVariant FieldValue::serverTimestamp() {
    return QVariant::fromValue(FieldValue(Kind::ServerTimestamp, QVariant()));
}

QVariant FieldValue::increment(qint64 by) {
    return QVariant::fromValue(FieldValue(Kind::Increment, QVariant::fromValue(by)));
}

QVariant FieldValue::increment(double by) {
    return QVariant::fromValue(FieldValue(Kind::Increment, QVariant(by)));
}

const FieldValue* FieldValue::from(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<FieldValue>()) return nullptr;
    // Points into the variant's own storage, so it is valid just while `value` lives unchanged.
    return static_cast<const FieldValue*>(value.constData());
}

}  // namespace kv::firebase
