/*
 * Formats an upload report's raw speed and remaining seconds as short texts, computed anew on each
 * call.
 */
#include "app/models/ui/upload_progress.h"

#include "app/models/decimal_text.h"

QString UploadProgress::speedLabel() const {
    constexpr double kMiB = 1024.0 * 1024.0;
    // Exactly 1,048,576 B/s still reads "1024.00 KB/s".
    if (speed > kMiB) return toFixedDecimals(speed / kMiB, 2) + QStringLiteral(" MB/s");
    return toFixedDecimals(speed / 1024.0, 2) + QStringLiteral(" KB/s");
}

QString UploadProgress::timeLeftLabel() const {
    const qint64 seconds = timeLeft.count();
    const qint64 minutes = seconds / 60;
    const qint64 hours = seconds / 3600;
    // 3725 s is 62 whole minutes; 62 % 60 leaves "1h 2m".
    if (hours >= 1) return QStringLiteral("%1h %2m").arg(hours).arg(minutes % 60);
    if (minutes >= 1) return QStringLiteral("%1m %2s").arg(minutes).arg(seconds % 60);
    return QStringLiteral("%1s").arg(seconds);
}
