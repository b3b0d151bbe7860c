#pragma once

#include <QPointer>
#include <chrono>
#include <memory>

#include "platform/firebase/core/firebase_core.h"
#include "platform/firebase/core/rest_transport.h"
#include "platform/firebase/firestore/firestore.h"
#include "platform/firebase/firestore/paths.h"

namespace kv::firebase {

struct FirestoreConfig {
    // "http://127.0.0.1:8090" or "https://firestore.googleapis.com".
    QString host;
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(30);
    // Between two reads of a watched document.
    std::chrono::milliseconds pollInterval = std::chrono::seconds(1);
};

// The ID tokens to send (none without a source): a request answered 401 is sent once more
// with a renewed token (withBearerToken).
using TokenSource = std::shared_ptr<BearerTokens>;

// Firestore over its REST interface (v1). Lives on the thread that made it; every call
// must come from that thread.
class RestFirestore final : public Firestore, public std::enable_shared_from_this<RestFirestore> {
public:
    RestFirestore(std::shared_ptr<FirebaseCore> core, FirestoreConfig config,
                  TokenSource tokens = {});

    QCoro::Task<DocumentSnapshot> getDocument(QString documentPath) override;
    QCoro::Task<QList<DocumentSnapshot>> getCollection(QString collectionPath) override;
    QCoro::Task<QList<DocumentSnapshot>> runQuery(Query query) override;
    QCoro::Task<QueryResult> getCollectionWithReadTime(QString collectionPath) override;
    QCoro::Task<QueryResult> runQueryWithReadTime(Query query) override;
    QCoro::Task<void> setDocument(QString documentPath, QVariantMap data,
                                  bool merge = false) override;
    QCoro::Task<void> updateDocument(QString documentPath, QVariantMap data) override;
    QCoro::Task<QString> addDocument(QString collectionPath, QVariantMap data) override;
    QCoro::Task<void> deleteDocument(QString documentPath) override;
    QCoro::Task<void> commit(QList<DocumentWrite> writes) override;
    QString newDocumentId() const override;
    QCoro::Task<void> runTransaction(TransactionHandler handler, int maxAttempts = 5) override;
    Subscription watchDocument(
        QString documentPath, QObject* context, SnapshotCallback onSnapshot,
        ErrorCallback onError = {},
        std::chrono::milliseconds interval = std::chrono::milliseconds(0)) override;
    void setSettings(FirestoreSettings settings) override;
    FirestoreSettings settings() const override { return settings_; }
    void setLoggingEnabled(bool enabled) override { logging_ = enabled; }

    // Building blocks of transactions and snapshot streams.
    QCoro::Task<DocumentSnapshot> readDocument(QString documentPath, QString transaction,
                                               std::shared_ptr<RequestHandle> handle = {});
    QCoro::Task<QString> beginTransaction(QString retrying);
    QCoro::Task<void> commitWrites(QList<DocumentWrite> writes, QString transaction);
    QCoro::Task<void> rollback(QString transaction);

private:
    DocumentsRoot root() const;
    // Sends one request with the user's token; throws FirestoreException for anything
    // but a 2xx answer, except that with `allowMissing` a 404 gives nullopt.
    QCoro::Task<std::optional<QByteArray>> call(QByteArray verb, QUrl url, QByteArray body,
                                                std::shared_ptr<RequestHandle> handle = {},
                                                bool allowMissing = false);

    std::shared_ptr<FirebaseCore> core_;
    FirestoreConfig config_;
    TokenSource tokens_;
    RestTransport transport_;
    FirestoreSettings settings_;
    bool logging_ = false;
};

// Maps a failed exchange to the Firestore error Firebase would give for it.
FirestoreException firestoreError(const HttpResponse& response);

}  // namespace kv::firebase
