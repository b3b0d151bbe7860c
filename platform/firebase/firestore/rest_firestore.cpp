/*
 * Carries out Firestore reads, writes and transactions as JSON over HTTP. Each request made here
 * goes through call(), which adds the token and turns failures into FirestoreException; the
 * methods around it build the URL and body and parse the reply. Single writes, batches and
 * transaction commits share commitWrites, and plain and transactional reads share readDocument, an
 * empty transaction id meaning none. A transaction buffers its writes locally between
 * beginTransaction and the commit, and starts over when the server reports "aborted". Watching a
 * document is handed to a DocumentPoller that refers back to this object weakly.
 */
#include "platform/firebase/firestore/rest_firestore.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include "platform/firebase/core/json_read.h"
#include "platform/firebase/firestore/document_poller.h"
#include "platform/firebase/firestore/value_codec.h"
#include "platform/log/log.h"

namespace kv::firebase {

namespace {

// An upper bound per request, not a limit on the result: getCollection follows page tokens until
// none is left.
constexpr int kPageSize = 300;

// Turns the server's status names into the error codes used here: "PERMISSION_DENIED" becomes
// "permission-denied".
QString codeForStatus(const QString& status) {
    return status.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

// The fallback when the error body names no status. 409 gives "aborted", the code that
// runTransaction retries on. Statuses without a case split at 500: 502 gives "internal", 418 gives
// "unknown".
QString codeForHttp(int status) {
    switch (status) {
        case 400:
            return QStringLiteral("invalid-argument");
        case 401:
            return QStringLiteral("unauthenticated");
        case 403:
            return QStringLiteral("permission-denied");
        case 404:
            return QStringLiteral("not-found");
        case 409:
            return QStringLiteral("aborted");
        case 412:
            return QStringLiteral("failed-precondition");
        case 429:
            return QStringLiteral("resource-exhausted");
        case 499:
            return QStringLiteral("cancelled");
        case 501:
            return QStringLiteral("unimplemented");
        case 503:
            return QStringLiteral("unavailable");
        case 504:
            return QStringLiteral("deadline-exceeded");
        default:
            return status >= 500 ? QStringLiteral("internal") : QStringLiteral("unknown");
    }
}

QByteArray toJson(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A name ending in "/documents/users/u1" gives path "users/u1" and id "u1"; a name outside this
// root leaves both empty. Missing fields leave the data as it was constructed, and a missing or
// unreadable time becomes an invalid QDateTime, so neither fails the read.
DocumentSnapshot parseDocument(simdjson::dom::element document, const DocumentsRoot& root) {
    DocumentSnapshot snapshot;
    snapshot.exists = true;
    snapshot.path = root.relativePath(json::text(document, "name"));
    snapshot.id = snapshot.path.section(QLatin1Char('/'), -1);
    if (auto fields = json::member(document, "fields")) snapshot.data = decodeFields(*fields);
    snapshot.createTime = parseTimestamp(json::text(document, "createTime")).value_or(QDateTime());
    snapshot.updateTime = parseTimestamp(json::text(document, "updateTime")).value_or(QDateTime());
    return snapshot;
}

// The earliest "readTime" of a streamed answer's elements (runQuery, batchGet). Elements
// read later may hold newer state; the earliest time is the one no result is older than.
QDateTime earliestReadTime(const simdjson::dom::array& results) {
    QDateTime earliest;
    for (simdjson::dom::element result : results) {
        const auto time = parseTimestamp(json::text(result, "readTime"));
        // An invalid `earliest` means no time has been found yet, so the first readable one is
        // taken as it is. Elements without a time are passed over; if none has one, the result
        // stays invalid.
        if (time && (!earliest.isValid() || *time < earliest)) earliest = *time;
    }
    return earliest;
}

[[noreturn]] void badReply(const QString& what) {
    throw FirestoreException(QStringLiteral("internal"),
                             QStringLiteral("Unexpected reply: ") + what);
}

// The returned element points into the parser's memory, so the caller's parser must outlive it and
// must not parse anything else in the meantime.
simdjson::dom::element parseReply(simdjson::dom::parser& parser, const QByteArray& body) {
    auto root = json::parse(parser, body);
    if (!root) badReply(QStringLiteral("not JSON"));
    return *root;
}

// Stands in for a document the server answered 404 for: path and id are filled from the request,
// while the other members keep their defaults.
DocumentSnapshot missingDocument(const QString& path) {
    DocumentSnapshot snapshot;
    snapshot.path = path;
    snapshot.id = path.section(QLatin1Char('/'), -1);
    return snapshot;
}

// An exception_ptr can only be looked into by throwing it again. Exceptions of other types count
// as not aborted, so they end a transaction without a retry.
bool isAborted(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const FirestoreException& e) {
        return e.code() == QLatin1String("aborted");
    } catch (...) {
        return false;
    }
}

// The path part of a request URL below the documents root, for log lines; the query
// (page tokens, transaction ids) is left out.
QString logPath(const QUrl& url) {
    const QString path = url.path();
    const int at = path.indexOf(QLatin1String("/documents"));
    // 10 is the length of "/documents". A URL path ending in "/documents/users/u1" is logged as
    // "./users/u1", and a commit as ".:commit".
    return at < 0 ? path : path.mid(at + 10).prepend(QLatin1Char('.'));
}

QList<DocumentWrite> single(WriteKind kind, QString path, QVariantMap data) {
    QList<DocumentWrite> writes;
    writes.append(DocumentWrite{kind, std::move(path), std::move(data)});
    return writes;
}

// What a transaction handler works with during one attempt. Reads go to the server at once under
// the transaction's id; writes are only collected, and runTransaction sends them together after
// the handler has finished. It holds the RestFirestore by reference, so it must not outlive the
// attempt that made it.
class RestTransaction final : public Transaction {
public:
    RestTransaction(RestFirestore& db, QString id) : db_(db), id_(std::move(id)) {}

    QCoro::Task<DocumentSnapshot> get(QString documentPath) override {
        // Buffered writes are not on the server yet, so a read after one could not see it; the
        // order is enforced here, before any request is sent.
        if (!writes_.isEmpty()) {
            throw FirestoreException(
                QStringLiteral("invalid-argument"),
                QStringLiteral("Transactions require all reads to be executed before all writes"));
        }
        co_return co_await db_.readDocument(std::move(documentPath), id_);
    }
    void set(QString documentPath, QVariantMap data, bool merge) override {
        writes_.append(DocumentWrite{merge ? WriteKind::Merge : WriteKind::Set,
                                     std::move(documentPath), std::move(data)});
    }
    void update(QString documentPath, QVariantMap data) override {
        writes_.append(DocumentWrite{WriteKind::Update, std::move(documentPath), std::move(data)});
    }
    void remove(QString documentPath) override {
        writes_.append(DocumentWrite{WriteKind::Delete, std::move(documentPath), {}});
    }

    const QList<DocumentWrite>& writes() const { return writes_; }

private:
    RestFirestore& db_;
    QString id_;
    QList<DocumentWrite> writes_;
};

}  // namespace

// Looks first at whether an answer arrived at all; without one, a timeout takes precedence over a
// cancellation, and anything else counts as "unavailable". With an answer, the status in the JSON
// error body wins over the HTTP number because it is more exact: a 409 whose body says
// "ALREADY_EXISTS" becomes "already-exists", while a bare 409 becomes "aborted".
FirestoreException firestoreError(const HttpResponse& response) {
    if (!response.answered()) {
        if (response.timedOut) {
            return FirestoreException(QStringLiteral("deadline-exceeded"),
                                      QStringLiteral("The request timed out"));
        }
        if (response.aborted) {
            return FirestoreException(QStringLiteral("cancelled"),
                                      QStringLiteral("The request was cancelled"));
        }
        return FirestoreException(QStringLiteral("unavailable"),
                                  QStringLiteral("The service is currently unavailable (%1)")
                                      .arg(response.transportError()));
    }
    // Declared outside the `if` because `root` and `error` refer to its memory.
    simdjson::dom::parser parser;
    if (auto root = json::parse(parser, response.body)) {
        if (auto error = json::member(*root, "error")) {
            const QString status = json::text(*error, "status");
            const QString message =
                json::text(*error, "message", QStringLiteral("HTTP %1").arg(response.status));
            return FirestoreException(
                status.isEmpty() ? codeForHttp(response.status) : codeForStatus(status), message);
        }
    }
    return FirestoreException(codeForHttp(response.status),
                              QStringLiteral("HTTP %1").arg(response.status));
}

// transport_ takes its timeout from the member config_, as the parameter has been moved from by
// then. This relies on config_ being declared before transport_ in the class.
RestFirestore::RestFirestore(std::shared_ptr<FirebaseCore> core, FirestoreConfig config,
                             TokenSource tokens)
    : core_(std::move(core)),
      config_(std::move(config)),
      tokens_(std::move(tokens)),
      transport_(config_.requestTimeout) {}

// Built anew for each operation from the default app's current project id. Operations keep the
// result in a local where they need it more than once, so one operation sticks to one root.
DocumentsRoot RestFirestore::root() const {
    return DocumentsRoot(config_.host, core_->defaultApp().options.projectId);
}

QCoro::Task<std::optional<QByteArray>> RestFirestore::call(QByteArray verb, QUrl url,
                                                           QByteArray body,
                                                           std::shared_ptr<RequestHandle> handle,
                                                           bool allowMissing) {
    HttpResponse response;
    // May run twice, the second time with a renewed token after a 401, so it must not move from
    // the verb, body or handle. It captures by reference, which holds because these live in this
    // coroutine's frame until the exchange has been awaited.
    std::function<QCoro::Task<HttpResponse>(QString)> attempt = [&](QString token) {
        return transport_.send(jsonRequest(url, token), verb, body, handle);
    };
    try {
        auto exchange = withBearerToken<HttpResponse>(tokens_, std::move(attempt));
        response = co_await std::move(exchange);
    } catch (const AuthException& e) {
        // Failing to get a token for lack of a network is reported as "unavailable", like any
        // other lost connection, so that callers don't take being offline for being signed out.
        const bool offline = e.code() == QLatin1String("network-request-failed");
        throw FirestoreException(
            offline ? QStringLiteral("unavailable") : QStringLiteral("unauthenticated"),
            QStringLiteral("No ID token: ") + e.message());
    }
    if (logging_) {
        kv::log(QStringLiteral("Firestore: %1 %2 -> %3")
                    .arg(QString::fromLatin1(verb), logPath(url),
                         response.answered() ? QString::number(response.status)
                                             : response.transportError()));
    }
    if (response.ok()) co_return response.body;
    // Without `allowMissing` a 404 throws like other failures, so callers that leave it false may
    // dereference the result unchecked.
    if (allowMissing && response.status == 404) co_return std::nullopt;
    throw firestoreError(response);
}

QCoro::Task<DocumentSnapshot> RestFirestore::readDocument(QString documentPath, QString transaction,
                                                          std::shared_ptr<RequestHandle> handle) {
    const DocumentsRoot where = root();
    QUrl url = where.url(documentSegments(documentPath));
    // A transaction id makes the server read as part of that transaction, which is how it can
    // notice conflicting changes at commit.
    if (!transaction.isEmpty()) setQuery(url, {{QStringLiteral("transaction"), transaction}});
    const auto body =
        co_await call(QByteArrayLiteral("GET"), url, QByteArray(), std::move(handle), true);
    // A missing document is a normal result here, not an error.
    if (!body) co_return missingDocument(documentPath);
    simdjson::dom::parser parser;
    DocumentSnapshot snapshot = parseDocument(parseReply(parser, *body), where);
    // A name that is absent or outside this root parses to an empty path and id; the requested
    // path then fills both.
    if (snapshot.path.isEmpty()) snapshot.path = documentPath;
    if (snapshot.id.isEmpty()) snapshot.id = missingDocument(documentPath).id;
    co_return snapshot;
}

QCoro::Task<DocumentSnapshot> RestFirestore::getDocument(QString documentPath) {
    co_return co_await readDocument(std::move(documentPath), QString());
}

// Lists the collection page by page. With 650 documents and full pages that takes three requests,
// of 300, 300 and 50. The pages are separate reads, so a change made in between may show in a
// later page only.
QCoro::Task<QList<DocumentSnapshot>> RestFirestore::getCollection(QString collectionPath) {
    const DocumentsRoot where = root();
    const QStringList segments = collectionSegments(collectionPath);
    QList<DocumentSnapshot> documents;
    QString pageToken;
    do {
        QList<std::pair<QString, QString>> query{
            {QStringLiteral("pageSize"), QString::number(kPageSize)}};
        if (!pageToken.isEmpty()) query.append({QStringLiteral("pageToken"), pageToken});
        QUrl url = where.url(segments);
        setQuery(url, query);
        const auto body = co_await call(QByteArrayLiteral("GET"), url, QByteArray());
        simdjson::dom::parser parser;
        const simdjson::dom::element reply = parseReply(parser, *body);
        // A page without documents may leave the key out, so its absence is no error; a value that
        // isn't an array is.
        if (auto list = json::member(reply, "documents")) {
            simdjson::dom::array array;
            if (list->get_array().get(array)) badReply(QStringLiteral("documents"));
            for (simdjson::dom::element document : array)
                documents.append(parseDocument(document, where));
        }
        const QString next = json::text(reply, "nextPageToken");
        // A server handing back the token it was just given would keep this loop going forever.
        if (!next.isEmpty() && next == pageToken) badReply(QStringLiteral("repeated page token"));
        pageToken = next;
    } while (!pageToken.isEmpty());
    co_return documents;
}

// The page listing is not asked for a time, so a batchGet of one document supplies it. That
// request must come first: each page is then read after `readTime`, and a change the listing
// misses is later than that time. Taken afterwards, the time could be newer than a change the
// listing had already missed. The listing may in turn hold changes newer than `readTime`, so
// asking for changes since then can return some documents again.
QCoro::Task<QueryResult> RestFirestore::getCollectionWithReadTime(QString collectionPath) {
    const DocumentsRoot where = root();
    // Any document of the collection will do, present or not: the answer's read time is
    // what counts.
    QStringList probe = collectionSegments(collectionPath);
    // Adding an id to the odd number of collection segments gives the even number of a document.
    probe.append(newDocumentId());
    const QJsonObject request{{QStringLiteral("documents"), QJsonArray{where.documentName(probe)}}};
    const QUrl url = where.url(QStringList(), QStringLiteral(":batchGet"));
    const auto body = co_await call(QByteArrayLiteral("POST"), url, toJson(request));
    QueryResult result;
    {
        // The time is copied out inside this block, so the parser is freed before the listing is
        // awaited.
        simdjson::dom::parser parser;
        simdjson::dom::array answers;
        if (parseReply(parser, *body).get_array().get(answers))
            badReply(QStringLiteral("batchGet"));
        result.readTime = earliestReadTime(answers);
    }
    result.documents = co_await getCollection(std::move(collectionPath));
    co_return result;
}

QCoro::Task<QList<DocumentSnapshot>> RestFirestore::runQuery(Query query) {
    co_return (co_await runQueryWithReadTime(std::move(query))).documents;
}

QCoro::Task<QueryResult> RestFirestore::runQueryWithReadTime(Query query) {
    const DocumentsRoot where = root();
    const QJsonObject request{{QStringLiteral("structuredQuery"), query.structuredQuery()}};
    // The query runs under the parent document: "users/u1/purchases" posts to
    // ".../documents/users/u1:runQuery", and a top-level collection to ".../documents:runQuery".
    const QUrl url = where.url(query.parentSegments(), QStringLiteral(":runQuery"));
    const auto body = co_await call(QByteArrayLiteral("POST"), url, toJson(request));
    simdjson::dom::parser parser;
    simdjson::dom::array results;
    if (parseReply(parser, *body).get_array().get(results)) badReply(QStringLiteral("runQuery"));
    QueryResult result;
    for (simdjson::dom::element element : results) {
        // Elements may carry only a read time, as in the answer to a query without matches, so
        // those without a document are skipped here but still count for the time below.
        if (auto document = json::member(element, "document"))
            result.documents.append(parseDocument(*document, where));
    }
    result.readTime = earliestReadTime(results);
    co_return result;
}

// Encodes the whole list before sending, so a bad path in any write throws with nothing written.
// The writes travel in one commit, which Firestore applies entirely or not at all. An empty
// `transaction` makes it a plain batch.
QCoro::Task<void> RestFirestore::commitWrites(QList<DocumentWrite> writes, QString transaction) {
    const DocumentsRoot where = root();
    QJsonArray encoded;
    for (const DocumentWrite& write : writes) {
        encoded.append(buildWrite(write, where.documentName(documentSegments(write.documentPath))));
    }
    QJsonObject request{{QStringLiteral("writes"), encoded}};
    if (!transaction.isEmpty()) request.insert(QStringLiteral("transaction"), transaction);
    const QUrl url = where.url(QStringList(), QStringLiteral(":commit"));
    co_await call(QByteArrayLiteral("POST"), url, toJson(request));
}

QCoro::Task<void> RestFirestore::commit(QList<DocumentWrite> writes) {
    co_await commitWrites(std::move(writes), QString());
}

QCoro::Task<void> RestFirestore::setDocument(QString documentPath, QVariantMap data, bool merge) {
    co_await commitWrites(
        single(merge ? WriteKind::Merge : WriteKind::Set, std::move(documentPath), std::move(data)),
        QString());
}

QCoro::Task<void> RestFirestore::updateDocument(QString documentPath, QVariantMap data) {
    co_await commitWrites(single(WriteKind::Update, std::move(documentPath), std::move(data)),
                          QString());
}

QCoro::Task<QString> RestFirestore::addDocument(QString collectionPath, QVariantMap data) {
    // Called only for its check. Without it, a document path such as "users/u1" would fail later,
    // with a message about a path holding a generated id the caller never gave.
    collectionSegments(collectionPath);
    // The id is made here, as the SDKs do; the precondition turns an (unlikely) clash
    // into an error instead of an overwrite.
    const QString id = newDocumentId();
    co_await commitWrites(
        single(WriteKind::Create, collectionPath + QLatin1Char('/') + id, std::move(data)),
        QString());
    co_return id;
}

QCoro::Task<void> RestFirestore::deleteDocument(QString documentPath) {
    co_await commitWrites(single(WriteKind::Delete, std::move(documentPath), QVariantMap()),
                          QString());
}

QString RestFirestore::newDocumentId() const {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(20);
    for (int i = 0; i < 20; ++i)
        id.append(QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(62)]));
    return id;
}

// `retrying` is the id of the attempt that was aborted, which tells the server that this one
// follows it; on the first attempt it is empty and the options hold an empty "readWrite" object.
QCoro::Task<QString> RestFirestore::beginTransaction(QString retrying) {
    QJsonObject readWrite;
    if (!retrying.isEmpty()) readWrite.insert(QStringLiteral("retryTransaction"), retrying);
    const QJsonObject request{
        {QStringLiteral("options"), QJsonObject{{QStringLiteral("readWrite"), readWrite}}}};
    const QUrl url = root().url(QStringList(), QStringLiteral(":beginTransaction"));
    const auto body = co_await call(QByteArrayLiteral("POST"), url, toJson(request));
    simdjson::dom::parser parser;
    const QString id = json::text(parseReply(parser, *body), "transaction");
    // An empty id must not get through: readDocument and commitWrites take it as "no transaction"
    // and would run outside of one.
    if (id.isEmpty()) badReply(QStringLiteral("no transaction id"));
    co_return id;
}

QCoro::Task<void> RestFirestore::rollback(QString transaction) {
    const QJsonObject request{{QStringLiteral("transaction"), transaction}};
    const QUrl url = root().url(QStringList(), QStringLiteral(":rollback"));
    co_await call(QByteArrayLiteral("POST"), url, toJson(request));
}

// Runs begin, handler and commit as one attempt, and repeats the whole of it on "aborted", whether
// that came from the handler or the commit. The handler can therefore run up to `maxAttempts`
// times, and its effects outside the transaction are repeated with it. An error from
// beginTransaction itself leaves at once, without a retry.
QCoro::Task<void> RestFirestore::runTransaction(TransactionHandler handler, int maxAttempts) {
    if (maxAttempts < 1) {
        throw FirestoreException(QStringLiteral("invalid-argument"),
                                 QStringLiteral("maxAttempts must be at least 1"));
    }
    // Keeps this object alive across the awaits, since the transaction only refers to it. Throws
    // std::bad_weak_ptr if no shared_ptr owns the object.
    auto self = shared_from_this();
    QString previous;
    for (int attempt = 1;; ++attempt) {
        const QString id = co_await beginTransaction(previous);
        // Made anew in each attempt, so writes buffered by an aborted attempt are not sent again.
        RestTransaction transaction(*this, id);
        std::exception_ptr failure;
        try {
            co_await handler(transaction);
        } catch (...) {
            // C++ doesn't allow co_await inside a catch block, so the exception is kept here and
            // the rollback awaited after it.
            failure = std::current_exception();
        }
        if (failure) {
            try {
                co_await rollback(id);
            } catch (...) {
                // The handler's failure is what the caller needs to see.
            }
        } else {
            try {
                co_await commitWrites(transaction.writes(), id);
                co_return;
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // With five attempts, the first four may be followed by another, and the fifth passes its
        // error on.
        if (!isAborted(failure) || attempt >= maxAttempts) std::rethrow_exception(failure);
        previous = id;
        // Spread competing retries apart: 20-80 ms, doubling per attempt.
        const int base = 20 << std::min(attempt - 1, 5);
        // bounded() leaves out its upper limit: the first wait is 20 to 79 ms, the fourth 160 to
        // 639 ms. The shift stops growing at 5, so from the sixth attempt on it stays at 640 to
        // 2559 ms.
        co_await QCoro::sleepFor(
            std::chrono::milliseconds(base + QRandomGenerator::global()->bounded(3 * base)));
    }
}

Subscription RestFirestore::watchDocument(QString documentPath, QObject* context,
                                          SnapshotCallback onSnapshot, ErrorCallback onError,
                                          std::chrono::milliseconds interval) {
    // Checks the path now, so a bad one throws to the caller instead of surfacing later from the
    // poller.
    documentSegments(documentPath);
    // The weak pointer means a running watch doesn't keep this object alive. An interval of zero
    // or less selects the configured one.
    auto* poller = new DocumentPoller(weak_from_this(), std::move(documentPath),
                                      interval.count() > 0 ? interval : config_.pollInterval,
                                      std::move(onSnapshot), std::move(onError), context);
    poller->start();
    // The QPointer turns null if the poller is destroyed first, which makes ending the
    // subscription afterwards harmless. deleteLater() puts the deletion off to the event loop, so
    // the subscription can be ended from within one of the poller's own callbacks.
    return Subscription([poller = QPointer<DocumentPoller>(poller)] {
        if (poller) {
            poller->stop();
            poller->deleteLater();
        }
    });
}

void RestFirestore::setSettings(FirestoreSettings settings) {
    // The check comes before the assignment, so a refused value leaves the earlier settings in
    // place. The unlimited marker is exempt from the minimum.
    if (settings.cacheSizeBytes != FirestoreSettings::kCacheSizeUnlimited &&
        settings.cacheSizeBytes < 1024 * 1024) {
        throw FirestoreException(
            QStringLiteral("invalid-argument"),
            QStringLiteral("cacheSizeBytes must be at least 1048576, or unlimited"));
    }
    settings_ = settings;
}

}  // namespace kv::firebase
