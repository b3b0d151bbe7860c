#pragma once

// Mirrors the public library's sections into their boxes, fetches a series' seasons on
// demand, announces finished sections and empties the catalogue cache at logout. One
// instance serves the process (instance()); tests build their own over a private store.

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>
#include <optional>

#include "app/models/posters/collection.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/series.h"
#include "app/services/box_service.h"
#include "app/services/library_metadata_receiver.h"

// What the section worker gives back: the records of one section, by kind.
struct SectionRecords {
    qsizetype count = 0;  // elements in the file's array
    QList<Movie> movies;
    QList<Series> series;
    QList<Collection> collections;
};

class SyncManager : public QObject {
    Q_OBJECT

public:
    // `publicBucketUrl` is the object store's download host; the library folder is below
    // it at "/file/korvane-public/library".
    explicit SyncManager(kv::BoxStore& store, QUrl publicBucketUrl, QObject* parent = nullptr);

    static SyncManager& instance();

    [[nodiscard]] QUrl libraryUrl() const { return libraryUrl_; }

    // Runs one library sync; never fails (errors are logged). A request while a run is
    // pending gets that run's result and its own forceSection is ignored.
    QCoro::Task<> performLibrarySync(LibraryMetadataReceiver& metadata,
                                     std::optional<QString> forceSection = std::nullopt);
    // Replaces the series' seasons and episodes from its season file; throws on failure.
    QCoro::Task<> fetchSeasonEpisodes(QString seriesId);
    QCoro::Task<> clearAllLibraryCache();

    // The section worker: gunzips `data` (bytes), parses the JSON array and maps it to
    // records. Thread-safe; touches no box. Throws std::runtime_error on bad input.
    [[nodiscard]] static SectionRecords _processSectionJson(const QVariantMap& message);

    // Whether a series id from library data may name a file (no separators, "..", NUL).
    [[nodiscard]] static bool isSafeFileComponent(const QString& id);

signals:
    void onSyncComplete(QString section);

private:
    QCoro::Task<> performSyncInternal(LibraryMetadataReceiver& metadata,
                                      std::optional<QString> forceSection);
    QCoro::Task<> downloadAndProcessSection(QString section, QString fileName, qint64 remote,
                                            QString versionKey);
    // GETs `path` below the library folder into `fileName` in the private folder and
    // returns the bytes.
    QCoro::Task<QByteArray> download(QString path, QString fileName);
    void announce(const QString& section);

    QNetworkAccessManager network_;
    BoxService boxService_;
    QUrl libraryUrl_;
    QTemporaryDir tempDir_;
    std::optional<QFuture<void>> pending_;
};
