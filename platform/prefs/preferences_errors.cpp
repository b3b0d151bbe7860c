/*
 * Builds the what() texts of the preference exceptions in UTF-8, for example: preference "volume"
 * holds a text, not an integer.
 */
#include "platform/prefs/preferences_errors.h"

namespace kv {

// The caller passes the expected kind before the actual one, while the message names the actual
// one first.
PreferencesTypeError::PreferencesTypeError(const QString& key, const QString& expected,
                                           const QString& actual)
    : std::runtime_error(QStringLiteral("preference \"%1\" holds %2, not %3")
                             .arg(key, actual, expected)
                             .toStdString()),
      key_(key),
      expected_(expected),
      actual_(actual) {}

PreferencesWriteError::PreferencesWriteError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

}  // namespace kv
