#pragma once

// Cloud Firestore as the app sees it: documents and collections by path, writes with
// merge, update and generated ids, queries, transactions and document snapshot streams.
// Every call works on the default Firebase app's project and fails with [core/no-app]
// before it is initialised; requests carry the signed-in user's ID token.
//
// Settings: persistence and cache size are accepted and kept, but this client has no
// local cache: every read asks the server and fails when it cannot be reached, and a
// write is sent at once or fails. Nothing is queued offline.

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>

#include "platform/firebase/core/firebase_exception.h"
#include "platform/firebase/core/subscription.h"
#include "platform/firebase/firestore/document_snapshot.h"
#include "platform/firebase/firestore/query.h"
#include "platform/firebase/firestore/query_result.h"
#include "platform/firebase/firestore/write_builder.h"

namespace kv::firebase {

struct FirestoreSettings {
    static constexpr qint64 kCacheSizeUnlimited = -1;

    bool persistenceEnabled = true;
    qint64 cacheSizeBytes = 100 * 1024 * 1024;

    bool operator==(const FirestoreSettings&) const = default;
};

// The reads and writes of one attempt of a transaction. Reads come first; the writes
// are sent together when the handler returns, and only if nothing they read changed.
class Transaction {
public:
    virtual ~Transaction() = default;
    virtual QCoro::Task<DocumentSnapshot> get(QString documentPath) = 0;
    virtual void set(QString documentPath, QVariantMap data, bool merge = false) = 0;
    virtual void update(QString documentPath, QVariantMap data) = 0;
    virtual void remove(QString documentPath) = 0;
};

class Firestore {
public:
    static constexpr const char* kInterfaceName = "Cloud Firestore";
    virtual ~Firestore() = default;

    using TransactionHandler = std::function<QCoro::Task<void>(Transaction&)>;
    using SnapshotCallback = std::function<void(const DocumentSnapshot&)>;
    using ErrorCallback = std::function<void(const FirestoreException&)>;

    // A missing document is a snapshot with exists false, not an error. Failures throw
    // FirestoreException ("unavailable" when the server cannot be reached,
    // "permission-denied", ...).
    virtual QCoro::Task<DocumentSnapshot> getDocument(QString documentPath) = 0;
    // Every document of the collection, all pages.
    virtual QCoro::Task<QList<DocumentSnapshot>> getCollection(QString collectionPath) = 0;
    virtual QCoro::Task<QList<DocumentSnapshot>> runQuery(Query query) = 0;
    // The same two with the server's time of the read, for stamps of delta reads. A listing
    // answer carries no time, so the collection read first sends one lookup whose read time
    // comes before every page's.
    virtual QCoro::Task<QueryResult> getCollectionWithReadTime(QString collectionPath) = 0;
    virtual QCoro::Task<QueryResult> runQueryWithReadTime(Query query) = 0;

    // Writes the data as a whole (merge false) or merges its leaves into the document;
    // either creates a missing document.
    virtual QCoro::Task<void> setDocument(QString documentPath, QVariantMap data,
                                          bool merge = false) = 0;
    // Keys are dotted field paths; fails with "not-found" when the document is missing.
    virtual QCoro::Task<void> updateDocument(QString documentPath, QVariantMap data) = 0;
    // Creates a document with a generated id and gives the id.
    virtual QCoro::Task<QString> addDocument(QString collectionPath, QVariantMap data) = 0;
    virtual QCoro::Task<void> deleteDocument(QString documentPath) = 0;
    // Applies the writes atomically, in order.
    virtual QCoro::Task<void> commit(QList<DocumentWrite> writes) = 0;
    // A new 20-character document id, made here (no request).
    [[nodiscard]] virtual QString newDocumentId() const = 0;

    // Runs `handler` in a transaction and commits its writes. An attempt that the
    // server aborts because a document it read changed is run again, up to
    // `maxAttempts` in all; a failure of the handler rolls back and is rethrown.
    virtual QCoro::Task<void> runTransaction(TransactionHandler handler, int maxAttempts = 5) = 0;

    // Snapshots of one document, by polling: the first as soon as the first read
    // answers, then one for each change seen. Callbacks run on `context`'s thread while
    // it lives. A read that cannot reach the server is retried at the next tick; a
    // refusal (permission, authentication, bad path) goes to `onError` and ends the
    // stream. Cancelling stops the polling and aborts a read under way.
    virtual Subscription watchDocument(
        QString documentPath, QObject* context, SnapshotCallback onSnapshot,
        ErrorCallback onError = {},
        std::chrono::milliseconds interval = std::chrono::milliseconds(0)) = 0;

    // Throws FirestoreException "invalid-argument" for a cache size other than
    // kCacheSizeUnlimited or at least 1 MiB.
    virtual void setSettings(FirestoreSettings settings) = 0;
    [[nodiscard]] virtual FirestoreSettings settings() const = 0;
    // Logs one line per request (method, document path, status); never a token.
    virtual void setLoggingEnabled(bool enabled) = 0;
};

}  // namespace kv::firebase
