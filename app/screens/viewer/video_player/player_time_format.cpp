/*
 * Splits a duration into clock parts by whole-number division.
 */
#include "app/screens/viewer/video_player/player_time_format.h"

#include <algorithm>

QString formatPlayerDuration(qint64 ms) {
    const qint64 total = std::max<qint64>(ms, 0) / 1000;
    const qint64 hours = total / 3600;
    // 3729 s is 62 minutes, and 62 % 60 leaves the 2 of "1:02:09".
    const qint64 minutes = total / 60 % 60;
    const qint64 seconds = total % 60;
    const auto two = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
    };
    if (hours > 0) return QStringLiteral("%1:%2:%3").arg(hours).arg(two(minutes), two(seconds));
    // With no hours, total / 60 is already below 60.
    return two(total / 60) + u':' + two(seconds);
}
