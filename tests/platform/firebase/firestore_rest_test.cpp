/*
 * Drives RestFirestore over real HTTP against a loopback server and checks both sides of it: what
 * goes out in the requests, and what comes back as snapshots, ids or error codes. Each test
 * installs a handler that plays the Firestore REST service, runs a task to its end or spins the
 * event loop, then inspects the recorded requests. Server and test share one thread, so handlers
 * and test bodies can use the same plain variables without locks. Replacing the handler in the
 * middle of a test changes the replies from the next request on.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include "platform/firebase/core/local_firebase_core.h"
#include "platform/firebase/field_value.h"
#include "platform/firebase/firestore/rest_firestore.h"
#include "tests/platform/firebase/firebase_failure.h"
#include "tests/platform/firebase/loopback_http.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using namespace kv::firebase;
using kv::test::codeOf;
using kv::test::HttpExchange;
using kv::test::HttpReply;
using kv::test::runTask;

namespace {

const QByteArray kToken = "secret-id-token-123";
// The project "demo" here and in kNamePrefix has to match the options given to initializeAppNow in
// the fixture. kRoot is the URL path of a request; kNamePrefix starts the resource names inside
// JSON bodies and has no "/v1/".
const QString kRoot = QStringLiteral("/v1/projects/demo/databases/(default)/documents");
const QString kNamePrefix = QStringLiteral("projects/demo/databases/(default)/documents/");

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
QJsonObject body(const HttpExchange& exchange) {
    return QJsonDocument::fromJson(exchange.body).object();
}

// A key that is absent, or a value that is no object, gives an undefined value instead of failing,
// so a wrong path shows up as an empty string in the comparison.
QJsonValue dig(QJsonValue value, std::initializer_list<const char*> keys) {
    for (const char* key : keys) value = value.toObject().value(QLatin1String(key));
    return value;
}

// Firestore's JSON carries 64-bit integers as strings, so a count of 3 becomes {"integerValue":
// "3"}. The path goes into the name unescaped, unlike in a request's URL.
QJsonObject document(const QString& path, qint64 count,
                     const QString& updateTime = "2024-01-01T00:00:00Z") {
    return QJsonObject{
        {"name", kNamePrefix + path},
        {"fields", QJsonObject{{"count", QJsonObject{{"integerValue", QString::number(count)}}}}},
        {"createTime", "2024-01-01T00:00:00Z"},
        {"updateTime", updateTime}};
}

// The HTTP status is repeated as the code in the body, while name is the status word, such as
// "PERMISSION_DENIED", whose counterpart the tests expect as "permission-denied".
HttpReply error(int status, const char* name, const char* message) {
    return HttpReply{
        status,
        json(QJsonObject{
            {"error", QJsonObject{{"code", status}, {"status", name}, {"message", message}}}})};
}

// The same token every time, never renewed.
struct FixedToken : BearerTokens {
    QCoro::Task<QString> token() override { co_return QString::fromUtf8(kToken); }
    // With no replacement on offer, a request has no second token to be tried again with.
    QCoro::Task<std::optional<QString>> renew(QString) override { co_return std::nullopt; }
    void refused(QString) override {}
};

class FirestoreRest : public ::testing::Test {
protected:
    FirestoreRest() {
        // The app is set up before any client is made on this core; the last test shows that reads
        // on a core without one fail with "no-app".
        core->initializeAppNow(FirebaseOptions{"key", "app", "sender", "demo", {}, {}, {}},
                               kDefaultAppName);
        db = makeDb(server.base());
    }

    // Makes a further client on the same core, so a test can vary the host or the timeout alone.
    // The poll interval of 50 ms lets the stream tests see several reads within a short wait.
    std::shared_ptr<Firestore> makeDb(
        const QString& host, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        FirestoreConfig config;
        config.host = host;
        config.requestTimeout = timeout;
        config.pollInterval = std::chrono::milliseconds(50);
        return std::make_shared<RestFirestore>(core, config, std::make_shared<FixedToken>());
    }

    // Declared first, so it is already listening when the constructor asks for its base address,
    // and is destroyed last, after the clients that talk to it.
    kv::test::LoopbackHttp server;
    std::shared_ptr<LocalFirebaseCore> core = std::make_shared<LocalFirebaseCore>();
    std::shared_ptr<Firestore> db;
};

}  // namespace

TEST_F(FirestoreRest, GetsDocumentsWithTheUsersTokenAndTellsMissingFromFailed) {
    server.setHandler([](const HttpExchange& exchange) {
        if (exchange.path().endsWith("/users/gone")) return error(404, "NOT_FOUND", "no document");
        if (exchange.path().endsWith("/users/locked"))
            return error(403, "PERMISSION_DENIED", "Missing or insufficient permissions.");
        // The fields and the name come from this reply, so the checks below cover decoding as well
        // as the request.
        return HttpReply{200, json(document("users/a b", 3))};
    });

    const DocumentSnapshot found = runTask(db->getDocument("users/a b"));
    EXPECT_TRUE(found.exists);
    EXPECT_EQ(found.id, "a b");
    EXPECT_EQ(found.path, "users/a b");
    EXPECT_EQ(found.data.value("count"), QVariant::fromValue(qint64(3)));
    EXPECT_EQ(found.updateTime, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    // The target is compared as sent: the space must be escaped as %20, while the parentheses of
    // "(default)" stay as they are.
    EXPECT_EQ(server.requests.first().target, (kRoot + "/users/a%20b").toUtf8());
    EXPECT_EQ(server.requests.first().header("authorization"), "Bearer " + kToken);

    // A 404 is an answer, not a failure. The error body names no document, so the id has to come
    // from the path that was asked for.
    const DocumentSnapshot missing = runTask(db->getDocument("users/gone"));
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.id, "gone");

    // The wrapping coroutine drops the snapshot. Its captures live in the lambda object, which
    // lasts until the end of the full expression, so the task has to finish inside codeOf.
    EXPECT_EQ(codeOf([&]() -> QCoro::Task<void> { co_await db->getDocument("users/locked"); }()),
              "permission-denied");

    // Nobody listening: the read fails as "unavailable", never as a missing document.
    auto offline = makeDb(QStringLiteral("http://127.0.0.1:1"));
    EXPECT_EQ(codeOf([&]() -> QCoro::Task<void> { co_await offline->getDocument("users/a"); }()),
              "unavailable");
}

TEST_F(FirestoreRest, ListsEveryPageAndRunsQueriesUnderTheParentDocument) {
    server.setHandler([](const HttpExchange& exchange) {
        if (exchange.method == "POST") {
            // The first element has a read time but no document. It must be skipped, which is why
            // one result is expected below and not two.
            const QJsonArray results{
                QJsonObject{{"readTime", "2024-01-01T00:00:00Z"}},
                QJsonObject{{"document", document("users/u1/purchases/p9", 9)}}};
            return HttpReply{200, QJsonDocument(results).toJson()};
        }
        // The first GET has no page token and gets p1 with the token "next"; the second sends that
        // token back and gets p2 without a new one, which ends the listing.
        if (exchange.query().queryItemValue("pageToken").isEmpty()) {
            return HttpReply{
                200,
                json(QJsonObject{{"documents", QJsonArray{document("users/u1/purchases/p1", 1)}},
                                 {"nextPageToken", "next"}})};
        }
        return HttpReply{
            200,
            json(QJsonObject{{"documents", QJsonArray{document("users/u1/purchases/p2", 2)}}})};
    });

    const auto all = runTask(db->getCollection("users/u1/purchases"));
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].id, "p1");
    EXPECT_EQ(all[1].id, "p2");
    EXPECT_EQ(server.requests[1].query().queryItemValue("pageToken"), "next");

    // Local time on purpose: the value sent must be converted to UTC. In a zone two hours ahead,
    // this midnight goes out as 1999-12-31T22:00:00.000Z.
    const QDateTime since(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
    const auto changed = runTask(
        db->runQuery(Query("users/u1/purchases").where("updatedAt", FilterOp::GreaterThan, since)));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].data.value("count").toLongLong(), 9);
    const HttpExchange& query = server.requests.last();
    // The collection path is split: the parent document users/u1 stays in the URL, and "purchases"
    // is not part of it.
    EXPECT_EQ(query.path(), kRoot + "/users/u1:runQuery");
    EXPECT_EQ(
        dig(body(query), {"structuredQuery", "where", "fieldFilter", "value", "timestampValue"})
            .toString(),
        since.toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

TEST_F(FirestoreRest, ReadsWithReadTimeGiveTheServersTimeCutDownToTheMillisecond) {
    // The server's times carry microseconds; later elements of a stream may be read later.
    server.setHandler([](const HttpExchange& exchange) {
        // Echoes the requested name back as missing, so the lookup yields a read time without any
        // document having to exist.
        if (exchange.path().endsWith(":batchGet")) {
            const QString name = body(exchange)["documents"].toArray().first().toString();
            return HttpReply{
                200,
                QJsonDocument(QJsonArray{QJsonObject{{"missing", name},
                                                     {"readTime", "2026-12-16T14:00:00.123999Z"}}})
                    .toJson()};
        }
        if (exchange.path().endsWith(":runQuery")) {
            const QJsonArray results{QJsonObject{{"document", document("users/u1/purchases/p9", 9)},
                                                 {"readTime", "2026-12-16T14:00:05.500001Z"}},
                                     QJsonObject{{"document", document("users/u1/purchases/p8", 8)},
                                                 {"readTime", "2026-12-16T14:00:05.700000Z"}}};
            return HttpReply{200, QJsonDocument(results).toJson()};
        }
        // A plain listing carries no read time, so the time expected for it can only come from the
        // batchGet reply.
        return HttpReply{
            200,
            json(QJsonObject{{"documents", QJsonArray{document("users/u1/purchases/p1", 1)}}})};
    });
    // Seconds and milliseconds after 14:00 UTC on the day used in the replies.
    const auto utc = [](int second, int ms) {
        return QDateTime(QDate(2026, 12, 16), QTime(14, 0, second, ms), Qt::UTC);
    };

    const QueryResult listed = runTask(db->getCollectionWithReadTime("users/u1/purchases"));
    ASSERT_EQ(listed.documents.size(), 1);
    EXPECT_EQ(listed.documents[0].id, "p1");
    // 0.123999 s becomes 123 ms. Rounding would give 124, a moment later than the read itself.
    EXPECT_EQ(listed.readTime, utc(0, 123));
    // The lookup goes first, for a document of the collection itself.
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[0].path(), kRoot + ":batchGet");
    const QString probe = body(server.requests[0])["documents"].toArray().first().toString();
    EXPECT_TRUE(probe.startsWith(kNamePrefix + "users/u1/purchases/")) << probe.toStdString();
    EXPECT_EQ(server.requests[1].method, "GET");

    const QueryResult changed = runTask(db->runQueryWithReadTime(Query("users/u1/purchases")));
    EXPECT_EQ(changed.documents.size(), 2);
    // The first element's time counts: 5.500001 s is cut to 5.500, and the later 5.700 of the
    // second element is not used.
    EXPECT_EQ(changed.readTime, utc(5, 500));

    // An answer without a time gives none; a failed lookup fails the read.
    server.setHandler([](const HttpExchange& exchange) {
        if (exchange.path().endsWith(":batchGet")) return error(503, "UNAVAILABLE", "down");
        // One empty element, with neither document nor time: the query succeeds, but its read time
        // is an invalid QDateTime.
        return HttpReply{200, QJsonDocument(QJsonArray{QJsonObject{}}).toJson()};
    });
    EXPECT_FALSE(runTask(db->runQueryWithReadTime(Query("users/u1/purchases"))).readTime.isValid());
    const int before = server.requests.size();
    EXPECT_EQ(codeOf(db->getCollectionWithReadTime("users/u1/purchases")), "unavailable");
    // Just the lookup was sent: after its 503 there is neither another try nor a listing.
    EXPECT_EQ(server.requests.size() - before, 1);
}

TEST_F(FirestoreRest, WritesGoThroughCommitAndAddMakesItsOwnId) {
    server.setHandler([](const HttpExchange&) {
        return HttpReply{200, json(QJsonObject{{"writeResults", QJsonArray{}}})};
    });

    // The last argument asks for a merge, which sends an update mask so that fields not named in
    // it are kept.
    runTask(db->setDocument(
        "users/u1", {{"name", "Ann"}, {"lastActive", FieldValue::serverTimestamp()}}, true));
    const QJsonObject merge = body(server.requests.last())["writes"].toArray().first().toObject();
    EXPECT_EQ(server.requests.last().path(), kRoot + ":commit");
    EXPECT_EQ(merge["update"]["name"].toString(), kNamePrefix + "users/u1");
    // The server timestamp has no value to send, so lastActive stays out of the mask; Firestore
    // deletes a field that the mask names but the document lacks.
    EXPECT_EQ(merge["updateMask"]["fieldPaths"].toArray(), QJsonArray{"name"});

    const QString id = runTask(db->addDocument("movies", {{"title", "Dune"}}));
    // The reply holds no id, so these 20 characters were made by the client, and the same id must
    // appear in the name that was sent.
    EXPECT_EQ(id.size(), 20);
    const QJsonObject create = body(server.requests.last())["writes"].toArray().first().toObject();
    EXPECT_EQ(create["update"]["name"].toString(), kNamePrefix + "movies/" + id);
    // This precondition makes the commit fail if the id is already taken, instead of overwriting
    // that document.
    EXPECT_EQ(create["currentDocument"]["exists"], false);
    EXPECT_NE(db->newDocumentId(), db->newDocumentId());

    server.setHandler(
        [](const HttpExchange&) { return error(404, "NOT_FOUND", "No document to update"); });
    // Unlike the merge above, an update needs an existing document, so here a 404 is a failure,
    // even when the only change is an increment.
    EXPECT_EQ(codeOf(db->updateDocument("series/none",
                                        {{"seasonsCount", FieldValue::increment(qint64(1))}})),
              "not-found");
}

TEST_F(FirestoreRest, TransactionsRetryWhenAbortedAndRollBackWhenTheHandlerFails) {
    int commits = 0;
    server.setHandler([&](const HttpExchange& exchange) {
        const QString path = exchange.path();
        // Base64 ids hold "+", "/" and "=": they must reach the server intact.
        if (path.endsWith(":beginTransaction")) {
            // The request is recorded before the handler runs, so the first id is "tx+/=1". The
            // count has grown by the next begin, which keeps the ids of the two attempts apart.
            const QString id = "tx+/=" + QString::number(server.requests.size());
            return HttpReply{200, json(QJsonObject{{"transaction", id}})};
        }
        if (path.endsWith(":rollback")) return HttpReply{200, "{}"};
        if (path.endsWith(":commit")) {
            // Only the first commit is aborted, so the second attempt must succeed.
            return ++commits == 1 ? error(409, "ABORTED", "Transaction lock timeout")
                                  : HttpReply{200, "{}"};
        }
        return HttpReply{200, json(document("system_stats/premium_stats", 41))};
    });

    int runs = 0;
    // The handler runs again from the start on each attempt and reads the document afresh, so
    // whatever it changes outside the transaction happens once per attempt, as runs does here.
    runTask(db->runTransaction([&](Transaction& tx) -> QCoro::Task<void> {
        ++runs;
        const DocumentSnapshot stats = co_await tx.get("system_stats/premium_stats");
        tx.update("system_stats/premium_stats",
                  {{"total_subscribers", stats.data.value("count").toLongLong() + 1}});
    }));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(commits, 2);
    QStringList begins;
    for (const HttpExchange& exchange : server.requests) {
        if (exchange.path().endsWith(":beginTransaction"))
            begins.append(QString::fromUtf8(exchange.body));
        if (exchange.method == "GET") {
            // The id must be percent-encoded in the query, because a bare "+" there is often read
            // as a space.
            EXPECT_TRUE(exchange.target.contains("?transaction=tx%2B%2F%3D"))
                << exchange.target.toStdString();
        }
    }
    ASSERT_EQ(begins.size(), 2);
    // The second begin names the transaction that was aborted, which tells Firestore that this is
    // a retry of it.
    EXPECT_TRUE(begins[1].contains("\"retryTransaction\":\"tx+/=")) << begins[1].toStdString();

    const int before = server.requests.size();
    // An exception of the handler's own type must come through unchanged, and after the
    // transaction has been rolled back.
    EXPECT_THROW(runTask(db->runTransaction([&](Transaction& tx) -> QCoro::Task<void> {
                     co_await tx.get("system_stats/premium_stats");
                     throw std::runtime_error("handler failed");
                 })),
                 std::runtime_error);
    EXPECT_TRUE(server.requests.last().path().endsWith(":rollback"));
    EXPECT_EQ(server.requests.size() - before, 3);  // begin, get, rollback: no commit

    // Aborted every time: gives up after the attempts allowed.
    commits = -100;
    server.setHandler([](const HttpExchange& exchange) {
        if (exchange.path().endsWith(":beginTransaction"))
            return HttpReply{200, json(QJsonObject{{"transaction", "t"}})};
        // Whatever is not a begin gets 409, so no attempt can commit.
        return error(409, "ABORTED", "contention");
    });
    int attempts = 0;
    // The 3 is the number of attempts allowed. The handler must run exactly that often, and the
    // error of the last attempt is the one reported.
    EXPECT_EQ(codeOf(db->runTransaction(
                  [&](Transaction&) -> QCoro::Task<void> {
                      ++attempts;
                      co_return;
                  },
                  3)),
              "aborted");
    EXPECT_EQ(attempts, 3);
}

TEST_F(FirestoreRest, SnapshotStreamReportsChangesOnlyAndStopsWhenCancelled) {
    int version = 0;  // 0: missing
    // version is captured by reference, so the test changes the document just by assigning to it.
    // The update time moves along with it: version 1 gives 00:00:01.
    server.setHandler([&](const HttpExchange&) {
        if (version == 0) return error(404, "NOT_FOUND", "missing");
        return HttpReply{200, json(document("users/u1/payments/c1", version,
                                            QStringLiteral("2024-01-01T00:00:0%1Z").arg(version)))};
    });
    QObject context;
    QList<DocumentSnapshot> events;
    Subscription subscription = db->watchDocument(
        "users/u1/payments/c1", &context, [&](const DocumentSnapshot& s) { events.append(s); });

    // The first read is reported even though the document is missing, so a watcher learns its
    // starting state.
    ASSERT_TRUE(kv::test::spinUntil([&] { return events.size() == 1; }));
    EXPECT_FALSE(events[0].exists);
    // A fourth request means that polling went on after the first event, so silence here comes
    // from unchanged reads and not from a stopped stream.
    kv::test::spinUntil([&] { return server.requests.size() >= 4; });
    EXPECT_EQ(events.size(), 1);  // unchanged reads say nothing

    version = 1;
    ASSERT_TRUE(kv::test::spinUntil([&] { return events.size() == 2; }));
    EXPECT_TRUE(events[1].exists);
    EXPECT_EQ(events[1].data.value("count").toLongLong(), 1);

    // A read under way when the stream is cancelled is aborted, and none follows.
    server.setHandler([](const HttpExchange&) { return HttpReply{200, {}, true}; });
    // Waits for a request that arrives after the switch, so that a hanging read is certainly under
    // way when cancel is called.
    const int sent = server.requests.size();
    ASSERT_TRUE(kv::test::spinUntil([&] { return server.requests.size() > sent; }));
    subscription.cancel();
    ASSERT_TRUE(kv::test::spinUntil([&] { return server.abandoned == 1; }));
    const int after = server.requests.size();
    // 300 ms is six poll intervals, enough for a stream that was still running to show itself.
    kv::test::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(server.requests.size(), after);
    EXPECT_EQ(events.size(), 2);
}

TEST_F(FirestoreRest, SnapshotStreamEndsOnARefusalAndWithItsContext) {
    server.setHandler(
        [](const HttpExchange&) { return error(403, "PERMISSION_DENIED", "denied"); });
    QObject context;
    QStringList errors;
    Subscription denied = db->watchDocument(
        "users/other/payments/c1", &context, [](const DocumentSnapshot&) {},
        [&](const FirestoreException& e) { errors.append(e.code()); });
    // Waits for the first error, then four more poll intervals: a refusal ends the stream, so
    // neither a second error nor a second request may follow.
    ASSERT_TRUE(kv::test::spinUntil([&] { return !errors.isEmpty(); }));
    kv::test::spin(std::chrono::milliseconds(200));
    EXPECT_EQ(errors, QStringList{"permission-denied"});
    EXPECT_EQ(server.requests.size(), 1);

    server.setHandler([](const HttpExchange&) { return HttpReply{200, json(document("a/b", 1))}; });
    int events = 0;
    // Held by pointer so that the test can destroy the context while the stream is running.
    auto owner = std::make_unique<QObject>();
    Subscription stream =
        db->watchDocument("a/b", owner.get(), [&](const DocumentSnapshot&) { ++events; });
    ASSERT_TRUE(kv::test::spinUntil([&] { return events == 1; }));
    owner.reset();
    const int after = server.requests.size();
    kv::test::spin(std::chrono::milliseconds(300));
    // One request may already be on its way when the context dies, hence the allowance of one;
    // continued polling would send several in 300 ms.
    EXPECT_LE(server.requests.size(), after + 1);
    stream.cancel();  // after its context: harmless
}

TEST_F(FirestoreRest, AHangingRequestTimesOutAndIsAborted) {
    server.setHandler([](const HttpExchange&) { return HttpReply{200, {}, true}; });
    // A 300 ms limit in place of the fixture's 10 s keeps the test short.
    auto impatient = makeDb(server.base(), std::chrono::milliseconds(300));
    EXPECT_EQ(codeOf([&]() -> QCoro::Task<void> { co_await impatient->getDocument("users/a"); }()),
              "deadline-exceeded");
    // The client must also close the connection, not merely stop waiting; the server counts that
    // when the socket disconnects.
    EXPECT_TRUE(kv::test::spinUntil([&] { return server.abandoned == 1; }));
}

TEST_F(FirestoreRest, SettingsAreCheckedAndLoggingNamesNoToken) {
    db->setSettings(FirestoreSettings{true, FirestoreSettings::kCacheSizeUnlimited});
    EXPECT_EQ(db->settings().cacheSizeBytes, -1);
    // A refused size throws and leaves the earlier settings in force, which the next check
    // confirms.
    EXPECT_THROW(db->setSettings(FirestoreSettings{true, 1000}), FirestoreException);
    EXPECT_EQ(db->settings().cacheSizeBytes, -1);

    server.setHandler([](const HttpExchange&) {
        return HttpReply{200, json(document("users/u1", 1))};
    });
    kv::test::LogCapture log;
    db->setLoggingEnabled(true);
    runTask(db->getDocument("users/u1"));
    db->setLoggingEnabled(false);
    runTask(db->getDocument("users/u1"));
    // Two reads but one line: the second ran with logging off.
    ASSERT_EQ(log.lines().size(), 1);
    // The line shows "." in place of the host and document root, and the path, method and status,
    // but no headers.
    EXPECT_EQ(log.lines().first(), "Firestore: GET ./users/u1 -> 200");
    EXPECT_FALSE(log.contains(QString::fromUtf8(kToken)));

    auto bare = std::make_shared<LocalFirebaseCore>();
    // Construction succeeds without an app; the error comes from the read.
    RestFirestore unconfigured(bare, FirestoreConfig{server.base()});
    EXPECT_EQ(
        codeOf([&]() -> QCoro::Task<void> { co_await unconfigured.getDocument("users/u1"); }()),
        "no-app");
}
