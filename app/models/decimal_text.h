#pragma once

#include <QString>

// `value` with exactly `decimals` digits after the point (0 to 3), rounded to the nearest
// from the exact binary value of the double, an exact tie going away from zero: 1.25 gives
// "1.3", 1.05 (held slightly above) "1.1", 1.95 (held slightly below) "1.9". printf-style
// formatting rounds ties to even and is not used.
[[nodiscard]] QString toFixedDecimals(double value, int decimals);
