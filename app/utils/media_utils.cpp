/*
 * Completes stored image and avatar references, leaving those with a known prefix unchanged.
 */
#include "app/utils/media_utils.h"

#include "platform/config/public_bucket.h"

QString MediaUtils::fullImagePath(const QString& path) {
    if (path.startsWith(QLatin1StringView("https"))) return path;
    // The slash is added here, so a stored path must not start with one.
    return kv::deployment::publicBucketUrl() + u'/' + path;
}

QString MediaUtils::fullAvatarPath(const QString& profileUrl) {
    if (profileUrl.startsWith(QLatin1StringView("assets"))) return profileUrl;
    return QStringLiteral("assets/profile/") + profileUrl;
}
