#pragma once

#include <QString>

struct NumberFormatter {
    // Compact counts: 999 "999", 1000 "1K", 1500 "1.5K", 1250 "1.3K", 999999 "1000.0K",
    // 2000000000 "2B", 5e15 "5000T". Below 1000 (negatives included) the plain number.
    [[nodiscard]] static QString format(qint64 n);
};
