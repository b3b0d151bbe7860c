/*
 * Formats a double with up to three decimals by splitting it into a 53-bit mantissa and a power of
 * two, then scaling and rounding in 128-bit integers, so no floating-point step disturbs a tie.
 */
#include "app/models/decimal_text.h"

#include <cmath>
#include <cstdint>

QString toFixedDecimals(double value, int decimals) {
    if (!std::isfinite(value)) return QString::number(value);
    if (decimals < 0) decimals = 0;
    if (decimals > 3) decimals = 3;
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;

    const bool negative = std::signbit(value) && value != 0.0;
    const double magnitude = std::fabs(value);

    // magnitude = mantissa * 2^(exponent - 53) with a 53-bit integer mantissa, so
    // magnitude * scale = mantissa * scale / 2^shift can be rounded in integers, exactly.
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent;
    using Wide = unsigned __int128;
    Wide scaled = 0;
    if (magnitude == 0.0) {
        scaled = 0;
    } else if (shift <= 0) {
        // 53 mantissa bits, a shift of at most 60 and a scale of at most 1000 (10 bits) stay
        // within 128 bits.
        if (shift < -60) return QString::number(value, 'f', decimals);
        scaled = (static_cast<Wide>(mantissa) << -shift) * scale;
    } else if (shift < 120) {
        const Wide product = static_cast<Wide>(mantissa) * scale;
        scaled = product >> shift;
        const Wide remainder = product - (scaled << shift);
        // 1.25 with one decimal has shift 52 and a product of 12.5 * 2^52: scaled is 12, the
        // remainder exactly half, so it becomes 13.
        if (remainder >= (static_cast<Wide>(1) << (shift - 1))) ++scaled;
    }
    if (scaled > static_cast<Wide>(UINT64_MAX)) return QString::number(value, 'f', decimals);

    const auto rounded = static_cast<std::uint64_t>(scaled);
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(rounded / scale);
    if (decimals > 0) {
        text += u'.';
        // The padding keeps leading zeros: 105 at scale 100 leaves 5, written as "05".
        text += QString::number(rounded % scale).rightJustified(decimals, u'0');
    }
    return text;
}
