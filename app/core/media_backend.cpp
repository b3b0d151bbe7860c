#include "app/core/media_backend.h"

#include <mpv/client.h>

#include <clocale>

QString initMediaBackend() {
    std::setlocale(LC_NUMERIC, "C");
    const unsigned long version = mpv_client_api_version();
    return QStringLiteral("%1.%2").arg(version >> 16).arg(version & 0xFFFF);
}
