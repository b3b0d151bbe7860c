#pragma once

#include <QString>
#include <optional>

// Texts the upload screens show and store about a picked file.

// The last component of a path, after its last '/' or '\': a path picked on another system
// keeps its own separators.
[[nodiscard]] QString fileNameOf(const QString& path);
// "12.35 MB" (bytes / 1048576, two decimals); "0 MB" when there is no file.
[[nodiscard]] QString fileSizeText(std::optional<qint64> bytes);
