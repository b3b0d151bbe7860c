#pragma once

#include <QString>

// The kind of an image source text.
enum class ImageType { svg, png, network, file };

// Tested in this order: "http…" is network; "file://…" is file (also when it ends in ".svg":
// a local SVG file is shown as a file, never looked up among the app's assets); a text ending
// in ".svg" (case matters) is an SVG asset; anything else is a raster asset of the app.
[[nodiscard]] ImageType imageType(const QString& source);

// The resource path of an app asset path ("assets/images/a.webp" -> ":/assets/images/a.webp").
[[nodiscard]] QString assetResourcePath(const QString& assetPath);
