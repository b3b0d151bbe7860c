#include "app/services/playable_video.h"

#include "platform/media/duration_probe.h"

QString unplayableVideoMessage() {
    return QStringLiteral("This video cannot be played: its duration could not be read.");
}

QCoro::Task<std::optional<QString>> checkPlayableVideo(QString path,
                                                       std::chrono::milliseconds limit) {
    // Kept in a variable before it is awaited: GCC destroys a co_await expression's
    // temporaries twice.
    auto probing = kv::media::probeDuration(path, limit);
    const double seconds = co_await std::move(probing);
    if (seconds > 0) co_return std::nullopt;
    co_return unplayableVideoMessage();
}
