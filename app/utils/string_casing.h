#pragma once

#include <QString>

// Casing follows the Unicode default mapping, whatever the locale ("ß" upper-cases to "SS").

// Splits at every single blank; each piece gets its first UTF-16 code unit upper-cased and
// the rest lower-cased. Runs of blanks survive; other whitespace does not separate words.
[[nodiscard]] QString toTitleCase(const QString& text);
// The first UTF-16 code unit upper-cased, the rest lower-cased.
[[nodiscard]] QString toSentenceCase(const QString& text);
