#pragma once

// Reads and writes of the app's own Cloud Firestore documents: the user document, the
// user's viewing metadata and purchases, and the catalogue documents the upload screens
// publish. Every owner makes its own instance; all of them use the registered Firestore
// plugin (a test may hand one in).
//
// Documents come back as maps holding "id" (the document id) and every field; a field
// named "id" wins over the document id.
//
// The plain reads never fail: a missing document, an empty collection and a failed read
// all give null or an empty list. Callers that must not mistake a failure for "nothing
// there" (a sync stamp that would move on) use the ...OrThrow reads, which pass the
// Firestore error on. Writes always pass their errors on.
//
// Sync stamps come from the ...Timed reads: the server's time of the read, so that a device
// whose clock runs ahead of the server's does not skip the changes made in between.

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "app/models/posters/collection.h"
#include "app/models/posters/episode.h"
#include "app/models/posters/movie.h"
#include "app/models/posters/season.h"
#include "app/models/posters/series.h"
#include "platform/firebase/firestore/firestore.h"

class FirestoreService {
public:
    // Documents and the server's time of their read: the read time the server gave, else
    // the newest "updatedAt" among them; invalid when there is neither.
    struct TimedDocuments {
        QList<QVariantMap> documents;
        QDateTime serverTime;
    };

    FirestoreService() = default;
    explicit FirestoreService(std::shared_ptr<kv::firebase::Firestore> db) : db_(std::move(db)) {}

    // Merges `data` into {collectionPath}/{documentId}, creating it when missing.
    QCoro::Task<void> setDocument(QString collectionPath, QVariantMap data, QString documentId);

    QCoro::Task<std::optional<QVariantMap>> getDocument(QString uid);
    QCoro::Task<QList<QVariantMap>> fetchCollection(QString collectionPath);
    // The documents whose "updatedAt" lies after `since` (sent in UTC).
    QCoro::Task<QList<QVariantMap>> fetchUpdatedCollection(QString collectionPath, QDateTime since);

    QCoro::Task<std::optional<QVariantMap>> getDocumentOrThrow(QString uid);
    QCoro::Task<QList<QVariantMap>> fetchCollectionOrThrow(QString collectionPath);
    QCoro::Task<QList<QVariantMap>> fetchUpdatedCollectionOrThrow(QString collectionPath,
                                                                  QDateTime since);
    // The same with the server's time; the collection read costs one lookup more.
    QCoro::Task<TimedDocuments> fetchCollectionTimedOrThrow(QString collectionPath);
    QCoro::Task<TimedDocuments> fetchUpdatedCollectionTimedOrThrow(QString collectionPath,
                                                                   QDateTime since);

    // Each gives the new document's id, or fails with "Failed to upload <kind>: <error>".
    // A season or episode already added stays when a later counter update fails.
    QCoro::Task<QString> uploadMovie(Movie movie);
    QCoro::Task<QString> uploadSeries(Series series);
    QCoro::Task<QString> uploadSeason(Season season);
    QCoro::Task<QString> uploadEpisode(Episode episode);
    QCoro::Task<QString> uploadCollection(Collection collection);

    // The writes of one commit at most: the service refuses more.
    static constexpr int kMaxWritesPerCommit = 500;
    // A series with its seasons and episodes, each written whole at the id its record holds
    // (so writing the same records again replaces them), with the counts they carry and the
    // server's time as "updatedAt" of the series and the seasons. The seasons and episodes
    // go first and the series last, in as few atomic commits of at most `writesPerCommit` as
    // they fit in: one for most series, and no reader finds the series before the rest.
    // Fails with "Failed to upload series: <error>", leaving the commits made before it.
    QCoro::Task<void> uploadWholeSeries(Series series, QList<Season> seasons,
                                        QList<Episode> episodes,
                                        int writesPerCommit = kMaxWritesPerCommit);
    // Deletes those documents, the series first, so that it goes out of sight before its
    // parts; a missing one is no error. Passes the Firestore error on.
    QCoro::Task<void> removeWholeSeries(QString seriesId, QStringList seasonIds,
                                        QStringList episodeIds,
                                        int writesPerCommit = kMaxWritesPerCommit);

private:
    kv::firebase::Firestore& db();
    // The store for a coroutine to keep across its waits: this service may be gone by then.
    std::shared_ptr<kv::firebase::Firestore> sharedDb();

    std::shared_ptr<kv::firebase::Firestore> db_;
};
