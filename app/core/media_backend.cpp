#include "app/core/media_backend.h"

#include <mpv/client.h>

#include <clocale>

QString initMediaBackend() {
    std::setlocale(LC_NUMERIC, "C");
    // The version built against: asking the library would open it here, at start-up.
    constexpr unsigned long version = MPV_CLIENT_API_VERSION;
    return QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xFFFF);
}
