#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// Takes the catalogue metadata of one library section as the manifest gives it. The
// catalogue metadata provider implements it; the library sync only hands values over.
// A QObject so that the process-wide sync holds it weakly: a run that outlives the scope
// of its receiver drops the hand-over instead of writing into freed memory.
class LibraryMetadataReceiver : public QObject {
    Q_OBJECT

public:
    explicit LibraryMetadataReceiver(QObject* parent = nullptr) : QObject(parent) {}
    ~LibraryMetadataReceiver() override = default;
    virtual void updateMetadata(const QString& section, std::optional<QStringList> genres,
                                std::optional<QStringList> artists,
                                std::optional<QStringList> trendingIds,
                                std::optional<QStringList> popularIds) = 0;
};
