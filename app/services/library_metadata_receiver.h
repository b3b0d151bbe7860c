#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Takes the catalogue metadata of one library section as the manifest gives it. The
// catalogue metadata provider implements it; the library sync only hands values over.
class LibraryMetadataReceiver {
public:
    virtual ~LibraryMetadataReceiver() = default;
    virtual void updateMetadata(const QString& section, std::optional<QStringList> genres,
                                std::optional<QStringList> artists,
                                std::optional<QStringList> trendingIds,
                                std::optional<QStringList> popularIds) = 0;
};
