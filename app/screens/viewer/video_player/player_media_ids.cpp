/*
 * Reads the item's own id out of a composite media id by item type, and lets that one answer
 * decide both the queue key and how the next item's id is built.
 */
#include "app/screens/viewer/video_player/player_media_ids.h"

#include <QStringList>

#include "app/utils/parsed_media_id.h"

std::optional<QString> groupItemIdOf(const VideoPlayerArgs& args) {
    const ParsedMediaId parsed = ParsedMediaId::parse(args.mediaId);
    switch (args.itemType) {
        case MediaItemType::episode:
        case MediaItemType::series:
        case MediaItemType::season:
            if (parsed.thirdId && !parsed.thirdId->isEmpty()) return parsed.thirdId;
            return std::nullopt;
        case MediaItemType::collectionMovie:
            if (parsed.secondId && !parsed.secondId->isEmpty()) return parsed.secondId;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

QString queueKeyOf(const VideoPlayerArgs& args) {
    if (const auto item = groupItemIdOf(args)) return *item;
    // An id with no first part gives an empty key, not an error.
    return ParsedMediaId::parse(args.mediaId).firstId.value_or(QString());
}

QString mediaIdAfter(const VideoPlayerArgs& args, const QString& nextItemId) {
    if (!groupItemIdOf(args)) return nextItemId;
    // The same group prefix, with the last part replaced.
    QStringList parts = args.mediaId.split(u':');
    // Splitting never yields an empty list, so last() is valid: "s1:2:e5" followed by "e6" becomes
    // "s1:2:e6".
    parts.last() = nextItemId;
    return parts.join(u':');
}
