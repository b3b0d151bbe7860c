/*
 * Turns the service's calls into Firestore reads, queries and writes, and document snapshots into
 * plain maps. Helpers build the checked paths, the "updatedAt" query and the counter updates, and
 * the coroutines await the client with them. The error-hiding reads are thin wrappers that await
 * their throwing twins and swallow what comes out. The single uploads go through db(), while the
 * two whole-series calls first list all their writes, then split them into commits sent one after
 * another over a store they hold themselves.
 */
#include "app/services/firestore_service.h"

#include <algorithm>
#include <stdexcept>

#include "platform/async/async.h"
#include "platform/firebase/field_value.h"
#include "toolkit/engine/plugin_registry.h"

using kv::firebase::DocumentSnapshot;
using kv::firebase::DocumentWrite;
using kv::firebase::FieldValue;
using kv::firebase::FilterOp;
using kv::firebase::FirestoreException;
using kv::firebase::Query;
using kv::firebase::QueryResult;
using kv::firebase::WriteKind;

namespace {

// An id from a caller becomes one path segment, never more.
QString documentPath(const QString& collectionPath, const QString& documentId) {
    // A slash would move the write elsewhere: "a/b" under "users" would name "users/a/b", a path
    // one level deeper. An empty id would leave the path ending in a slash.
    if (documentId.isEmpty() || documentId.contains(QLatin1Char('/'))) {
        throw FirestoreException(QStringLiteral("invalid-argument"),
                                 QStringLiteral("Invalid document id: \"%1\"").arg(documentId));
    }
    return collectionPath + QLatin1Char('/') + documentId;
}

QVariantMap toDocumentMap(const DocumentSnapshot& snapshot) {
    QVariantMap map = snapshot.data;
    if (!map.contains(QStringLiteral("id"))) map.insert(QStringLiteral("id"), snapshot.id);
    return map;
}

QList<QVariantMap> toDocumentMaps(const QList<DocumentSnapshot>& snapshots) {
    QList<QVariantMap> maps;
    maps.reserve(snapshots.size());
    for (const DocumentSnapshot& snapshot : snapshots) maps.append(toDocumentMap(snapshot));
    return maps;
}

// The read time given by the server wins, even when a document carries a later "updatedAt". Only
// without it are the documents searched.
FirestoreService::TimedDocuments timedDocuments(const QueryResult& result) {
    FirestoreService::TimedDocuments timed{toDocumentMaps(result.documents), result.readTime};
    if (timed.serverTime.isValid()) return timed;
    for (const QVariantMap& document : timed.documents) {
        const QVariant updatedAt = document.value(QStringLiteral("updatedAt"));
        // A missing field gives an invalid variant and is passed over, as is a value of another
        // type. Stamps of 10:00, none and 10:05 give 10:05.
        if (updatedAt.typeId() != QMetaType::QDateTime) continue;
        const QDateTime when = updatedAt.toDateTime();
        if (!timed.serverTime.isValid() || when > timed.serverTime) timed.serverTime = when;
    }
    return timed;
}

// The comparison is strict, so a document stamped exactly at `since` does not come back. Firestore
// also leaves out documents that lack the filtered field.
Query updatedSince(QString collectionPath, const QDateTime& since) {
    Query query(std::move(collectionPath));
    query.where(QStringLiteral("updatedAt"), FilterOp::GreaterThan, since.toUTC());
    return query;
}

// The uploads call this after their try block. Being noreturn, it lets them end without a value to
// return. Callers receive a std::runtime_error with the described cause in its text, not the
// FirestoreException and its code.
[[noreturn]] void uploadFailed(const char* kind, std::exception_ptr error) {
    throw std::runtime_error(QStringLiteral("Failed to upload %1: %2")
                                 .arg(QLatin1String(kind), kv::describeException(error))
                                 .toStdString());
}

// A null `counter` gives an update that only renews "updatedAt". The increment is worked out by
// the server, so two uploads at the same moment take a count of 3 to 5, where writing back a
// number read earlier could lose one.
QVariantMap counterUpdate(const char* counter) {
    QVariantMap update;
    if (counter) update.insert(QLatin1String(counter), FieldValue::increment(qint64(1)));
    update.insert(QStringLiteral("updatedAt"), FieldValue::serverTimestamp());
    return update;
}

}  // namespace

kv::firebase::Firestore& FirestoreService::db() {
    if (db_) return *db_;
    return kv::PluginRegistry::instance().get<kv::firebase::Firestore>();
}

// The aliasing constructor over an empty owner gives a pointer that is not null but has no control
// block, so dropping the last copy deletes nothing. A plain shared_ptr made from the address would
// delete the plugin.
std::shared_ptr<kv::firebase::Firestore> FirestoreService::sharedDb() {
    if (db_) return db_;
    // The registered plugin lives as long as the process: not owned here.
    return std::shared_ptr<kv::firebase::Firestore>(std::shared_ptr<void>(), &db());
}

// The parameters are taken by value, here and in the other coroutines, so that they live in the
// coroutine's frame across its waits. A reference to a caller's temporary would dangle after the
// first suspension.
QCoro::Task<void> FirestoreService::setDocument(QString collectionPath, QVariantMap data,
                                                QString documentId) {
    co_await db().setDocument(documentPath(collectionPath, documentId), std::move(data), true);
}

QCoro::Task<std::optional<QVariantMap>> FirestoreService::getDocumentOrThrow(QString uid) {
    const DocumentSnapshot snapshot =
        co_await db().getDocument(documentPath(QStringLiteral("users"), uid));
    // Null here means that the read worked and found no document; a failed read leaves as an
    // exception.
    if (!snapshot.exists) co_return std::nullopt;
    co_return toDocumentMap(snapshot);
}

QCoro::Task<QList<QVariantMap>> FirestoreService::fetchCollectionOrThrow(QString collectionPath) {
    co_return toDocumentMaps(co_await db().getCollection(std::move(collectionPath)));
}

QCoro::Task<QList<QVariantMap>> FirestoreService::fetchUpdatedCollectionOrThrow(
    QString collectionPath, QDateTime since) {
    co_return toDocumentMaps(
        co_await db().runQuery(updatedSince(std::move(collectionPath), since)));
}

QCoro::Task<FirestoreService::TimedDocuments> FirestoreService::fetchCollectionTimedOrThrow(
    QString collectionPath) {
    co_return timedDocuments(co_await db().getCollectionWithReadTime(std::move(collectionPath)));
}

QCoro::Task<FirestoreService::TimedDocuments> FirestoreService::fetchUpdatedCollectionTimedOrThrow(
    QString collectionPath, QDateTime since) {
    co_return timedDocuments(
        co_await db().runQueryWithReadTime(updatedSince(std::move(collectionPath), since)));
}

QCoro::Task<std::optional<QVariantMap>> FirestoreService::getDocument(QString uid) {
    try {
        // The await has to stand inside the try: the error is rethrown at that point. An empty
        // `uid` also ends as null, since documentPath throws within the awaited call.
        co_return co_await getDocumentOrThrow(std::move(uid));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<QList<QVariantMap>> FirestoreService::fetchCollection(QString collectionPath) {
    try {
        co_return co_await fetchCollectionOrThrow(std::move(collectionPath));
    } catch (...) {
        co_return QList<QVariantMap>();
    }
}

QCoro::Task<QList<QVariantMap>> FirestoreService::fetchUpdatedCollection(QString collectionPath,
                                                                         QDateTime since) {
    try {
        co_return co_await fetchUpdatedCollectionOrThrow(std::move(collectionPath),
                                                         std::move(since));
    } catch (...) {
        co_return QList<QVariantMap>();
    }
}

QCoro::Task<QString> FirestoreService::uploadMovie(Movie movie) {
    std::exception_ptr failure;
    try {
        co_return co_await db().addDocument(QStringLiteral("movies"), movie.toMap());
    } catch (...) {
        failure = std::current_exception();
    }
    uploadFailed("movie", failure);
}

QCoro::Task<QString> FirestoreService::uploadSeries(Series series) {
    std::exception_ptr failure;
    try {
        co_return co_await db().addDocument(QStringLiteral("series"), series.toMap());
    } catch (...) {
        failure = std::current_exception();
    }
    uploadFailed("series", failure);
}

QCoro::Task<QString> FirestoreService::uploadSeason(Season season) {
    std::exception_ptr failure;
    try {
        const QString id = co_await db().addDocument(QStringLiteral("seasons"), season.toMap());
        // The count goes up only after the season is stored, so a failed add never raises it.
        co_await db().updateDocument(documentPath(QStringLiteral("series"), season.seriesId),
                                     counterUpdate("seasonsCount"));
        co_return id;
    } catch (...) {
        failure = std::current_exception();
    }
    uploadFailed("season", failure);
}

QCoro::Task<QString> FirestoreService::uploadEpisode(Episode episode) {
    std::exception_ptr failure;
    try {
        const QString id = co_await db().addDocument(QStringLiteral("episodes"), episode.toMap());
        co_await db().updateDocument(documentPath(QStringLiteral("seasons"), episode.seasonId),
                                     counterUpdate("episodesCount"));
        // The series gets a new "updatedAt" but no count, so that a read of series changed since
        // an earlier stamp also finds the one whose episodes changed. The three writes are
        // separate, not one atomic commit.
        co_await db().updateDocument(documentPath(QStringLiteral("series"), episode.seriesId),
                                     counterUpdate(nullptr));
        co_return id;
    } catch (...) {
        failure = std::current_exception();
    }
    uploadFailed("episode", failure);
}

QCoro::Task<QString> FirestoreService::uploadCollection(Collection collection) {
    std::exception_ptr failure;
    try {
        // The id is drawn before the write so that the document can also hold it as its "id"
        // field, replacing one that toMap() may have set. addDocument would give the id only
        // afterwards.
        const QString id = db().newDocumentId();
        QVariantMap map = collection.toMap();
        map.insert(QStringLiteral("id"), id);
        co_await db().setDocument(documentPath(QStringLiteral("posters"), id), std::move(map),
                                  false);
        co_return id;
    } catch (...) {
        failure = std::current_exception();
    }
    uploadFailed("collection", failure);
}

namespace {

// Consecutive commits of at most `size` writes each, in order.
QList<QList<DocumentWrite>> inCommits(const QList<DocumentWrite>& writes, int size) {
    QList<QList<DocumentWrite>> commits;
    // With 1201 writes and a size of 500 the commits hold 500, 500 and 201, as mid() stops at the
    // end of the list. A size of 0 or less counts as 1, without which the loop would not advance.
    // No writes give no commits.
    for (qsizetype i = 0; i < writes.size(); i += std::max(1, size))
        commits.append(writes.mid(i, std::max(1, size)));
    return commits;
}

}  // namespace

QCoro::Task<void> FirestoreService::uploadWholeSeries(Series series, QList<Season> seasons,
                                                      QList<Episode> episodes,
                                                      int writesPerCommit) {
    std::exception_ptr failure;
    try {
        const std::shared_ptr<kv::firebase::Firestore> store = sharedDb();
        // The whole list is built before the first commit, so an invalid id among the records
        // throws while nothing has been written yet.
        QList<DocumentWrite> writes;
        for (const Season& season : seasons) {
            QVariantMap map = season.toMap();
            map.insert(QStringLiteral("updatedAt"), FieldValue::serverTimestamp());
            writes.append({WriteKind::Set, documentPath(QStringLiteral("seasons"), season.id),
                           std::move(map)});
        }
        // Episodes are written as their records map them; unlike the seasons and the series they
        // get no server stamp here.
        for (const Episode& episode : episodes) {
            writes.append({WriteKind::Set, documentPath(QStringLiteral("episodes"), episode.id),
                           episode.toMap()});
        }
        QVariantMap map = series.toMap();
        map.insert(QStringLiteral("updatedAt"), FieldValue::serverTimestamp());
        // Appended last so that it falls into the final commit: 10 seasons and 600 episodes make
        // 611 writes, sent as 500 and 111, with the series closing the second.
        writes.append(
            {WriteKind::Set, documentPath(QStringLiteral("series"), series.id), std::move(map)});
        for (QList<DocumentWrite>& commit : inCommits(writes, writesPerCommit)) {
            // Each commit is awaited before the next one starts. This keeps the order across
            // commits, and a failure stops those still to come.
            auto committing = store->commit(std::move(commit));
            co_await std::move(committing);
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    uploadFailed("series", failure);
}

QCoro::Task<void> FirestoreService::removeWholeSeries(QString seriesId, QStringList seasonIds,
                                                      QStringList episodeIds, int writesPerCommit) {
    const std::shared_ptr<kv::firebase::Firestore> store = sharedDb();
    // The series heads the list and so goes out with the first commit, however many follow. With 3
    // seasons and 600 episodes, 604 deletes go as 500 and 104. Nothing is caught here, so errors
    // keep their type.
    QList<DocumentWrite> writes{
        {WriteKind::Delete, documentPath(QStringLiteral("series"), seriesId), {}}};
    for (const QString& id : seasonIds)
        writes.append({WriteKind::Delete, documentPath(QStringLiteral("seasons"), id), {}});
    for (const QString& id : episodeIds)
        writes.append({WriteKind::Delete, documentPath(QStringLiteral("episodes"), id), {}});
    for (QList<DocumentWrite>& commit : inCommits(writes, writesPerCommit)) {
        auto committing = store->commit(std::move(commit));
        co_await std::move(committing);
    }
}
