#pragma once

#include <QString>
#include <QStringList>

namespace kv::media {

// Given once, when a player is made. "libmpv" draws only through a VideoSurface; "null"
// and ao "null" play without any output (tests under the offscreen platform). An empty ao
// leaves the choice to libmpv, which tries the system's outputs (PipeWire, PulseAudio, ALSA)
// in turn.
struct PlayerConfig {
    QString vo = QStringLiteral("libmpv");
    QString ao;
    QString title = QStringLiteral("Video Player");
    QString logLevel = QStringLiteral("error");
    // 32 MiB of demuxer cache ahead of the playing position.
    qint64 demuxerMaxBytes = 33'554'432;
    QStringList protocols{
        QStringLiteral("udp"),  QStringLiteral("rtp"),   QStringLiteral("tcp"),
        QStringLiteral("tls"),  QStringLiteral("data"),  QStringLiteral("file"),
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("crypto")};
};

}  // namespace kv::media
