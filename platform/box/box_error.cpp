/*
 * Stores the message through toStdString(), whose UTF-8 output message() decodes back.
 */
#include "platform/box/box_error.h"

namespace kv {

BoxError::BoxError(const QString& message) : std::runtime_error(message.toStdString()) {}

}  // namespace kv
