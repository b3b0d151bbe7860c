#include "app/utils/media_utils.h"

#include "platform/config/deployment.h"

QString MediaUtils::fullImagePath(const QString& path) {
    if (path.startsWith(QLatin1StringView("https"))) return path;
    // The deployment value is the bucket's base URL, ".../file/korvane-public".
    QString base = QString::fromUtf8(kv::deployment::kPublicBucketUrl);
    if (!base.endsWith(u'/')) base += u'/';
    return base + path;
}

QString MediaUtils::fullAvatarPath(const QString& profileUrl) {
    if (profileUrl.startsWith(QLatin1StringView("assets"))) return profileUrl;
    return QStringLiteral("assets/profile/") + profileUrl;
}
