/*
 * Shortens a count to at most one decimal and a K, M, B or T suffix.
 */
#include "app/utils/number_formatter.h"

#include <array>
#include <cmath>

#include "app/models/decimal_text.h"

QString NumberFormatter::format(qint64 n) {
    if (n < 1000) return QString::number(n);
    static constexpr std::array<const char*, 5> kSuffixes{"", "K", "M", "B", "T"};
    double v = static_cast<double>(n);
    int step = 0;
    // The step limit keeps the index inside kSuffixes; larger values just grow in front of "T".
    while (v >= 1000 && step < 4) {
        v /= 1000;
        ++step;
    }
    const QString digits =
        v == std::floor(v) ? QString::number(static_cast<qint64>(v)) : toFixedDecimals(v, 1);
    return digits + QLatin1StringView(kSuffixes[static_cast<size_t>(step)]);
}
