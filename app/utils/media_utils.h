#pragma once

#include <QString>

struct MediaUtils {
    // A stored image path as a URL: a text starting with "https" as it is, anything else
    // appended to the public bucket's base URL (no separator added or removed, so a stored
    // path has no leading "/").
    [[nodiscard]] static QString fullImagePath(const QString& path);
    // The asset path of an avatar: a text starting with "assets" as it is, anything else
    // under "assets/profile/".
    [[nodiscard]] static QString fullAvatarPath(const QString& profileUrl);
};
