#pragma once

#include <QMetaType>
#include <QString>
#include <optional>

#include "app/models/identity/identity_enums.h"

// The argument of "/video-player-screen".
struct VideoPlayerArgs {
    QString mediaId{};
    QString title{};
    std::optional<QString> subtitle{};  // the DJ name, or "Season <n> Episode <m>"
    qint64 startPositionMs = 0;
    MediaItemType itemType = MediaItemType::movie;

    // The next item of a queue: the new media id, played from the start.
    [[nodiscard]] VideoPlayerArgs copyWith(const QString& newMediaId) const {
        VideoPlayerArgs copy = *this;
        copy.mediaId = newMediaId;
        copy.startPositionMs = 0;
        return copy;
    }
};

Q_DECLARE_METATYPE(VideoPlayerArgs)
