/*
 * Classifies an image source text by its prefix or ending, and turns asset paths into Qt resource
 * paths, leaving those already under ":/" unchanged.
 */
#include "app/widgets/image_type.h"

ImageType imageType(const QString& source) {
    if (source.startsWith(QLatin1String("http"))) return ImageType::network;
    if (source.startsWith(QLatin1String("file://"))) return ImageType::file;
    if (source.endsWith(QLatin1String(".svg"))) return ImageType::svg;
    return ImageType::png;
}

QString assetResourcePath(const QString& assetPath) {
    if (assetPath.startsWith(QLatin1String(":/"))) return assetPath;
    return QStringLiteral(":/") + assetPath;
}
