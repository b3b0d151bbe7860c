// The local cloud end to end: an account made with the Authentication emulator writes and
// reads its own user document through devcloud, and nobody else can.

#include <gtest/gtest.h>

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/cloud_env.h"
#include "tests/support/run_task.h"

namespace {

using kv::test::CloudEnv;

// A status of 0 means that no HTTP answer arrived, and `json` is empty when the body was not a
// JSON object.
struct Reply {
    int status = 0;
    QJsonObject json;
};

// The verb, URL, body and token are taken by value, so the coroutine keeps its own copies while it
// is suspended. `nam` is only referred to and must outlive the task.
QCoro::Task<Reply> send(QNetworkAccessManager& nam, QByteArray verb, QUrl url, QJsonObject body,
                        QString idToken) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // An empty token sends no Authorization header at all, which is how the test makes an
    // anonymous request.
    if (!idToken.isEmpty()) request.setRawHeader("Authorization", "Bearer " + idToken.toUtf8());
    // An empty object sends no bytes rather than "{}", which suits the GET calls.
    const QByteArray data = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson();
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(request, verb, data));
    // An HTTP error such as 403 does not throw here. It comes back as an ordinary Reply, so the
    // caller can check the refusal.
    co_await reply.get();
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.json = QJsonDocument::fromJson(reply->readAll()).object();
    co_return out;
}

struct Account {
    QString uid;
    QString idToken;
    QString email;
};

// The random 64-bit number, written in hexadecimal, gives each call its own address, so two
// accounts in one run or leftovers of earlier runs do not collide. Any status but 200 throws, and
// no half-filled Account is returned.
QCoro::Task<Account> signUp(QNetworkAccessManager& nam, CloudEnv env) {
    const QString email = QStringLiteral("smoke-%1@korvane.test")
                              .arg(QRandomGenerator::global()->generate64(), 0, 16);
    const QUrl url(env.identityToolkitUrl().toString() +
                   QStringLiteral("/accounts:signUp?key=demo-api-key"));
    // Named, not braced into the call: GCC 12 miscompiles braced temporaries in coroutines.
    QJsonObject body;
    body.insert("email", email);
    body.insert("password", QStringLiteral("smoke-pass-1"));
    body.insert("returnSecureToken", true);
    auto signingUp = send(nam, "POST", url, body, {});
    const Reply r = co_await std::move(signingUp);
    if (r.status != 200) throw std::runtime_error("signUp failed: " + std::to_string(r.status));
    co_return Account{r.json.value("localId").toString(), r.json.value("idToken").toString(),
                      email};
}

// Firestore's REST format wraps each value in an object that names its type, so "Alice" travels as
// {"stringValue": "Alice"}. The checks below unwrap it the same way.
QJsonObject str(const QString& s) {
    return {{"stringValue", s}};
}
QJsonObject boolean(bool b) {
    return {{"booleanValue", b}};
}

TEST(CloudSmoke, AUserReadsOwnDocumentThroughDevcloudAndNoOneElseCan) {
    // Without a running cloud the test fails instead of being skipped.
    const std::optional<CloudEnv> env = kv::test::cloudEnv();
    ASSERT_TRUE(env) << "KORVANE_CLOUD_ENV does not name a running cloud";
    QNetworkAccessManager nam;
    // The fresh namespace keeps this run's documents apart from those of other runs.
    const QUrl docs = env->documentsUrl(env->namespaceUrl(kv::test::uniqueNamespace("smoke")));
    // This is the resource name that goes inside request bodies and comes back as a document's
    // "name". It is not a URL; requests go to `docs`.
    const QString root =
        QStringLiteral("projects/%1/databases/(default)/documents").arg(env->projectId);

    const Account alice = kv::test::runTask(signUp(nam, *env));
    const Account bob = kv::test::runTask(signUp(nam, *env));
    ASSERT_FALSE(alice.uid.isEmpty());

    // The sign-up document, with server time stamps.
    const QJsonObject fields{{"email", str(alice.email)},
                             {"displayName", str(QStringLiteral("Alice"))},
                             {"role", str(QStringLiteral("viewer"))},
                             {"isPremium", boolean(false)},
                             {"premiumExpiry", QJsonObject{{"nullValue", QJsonValue::Null}}},
                             {"isBanned", boolean(false)},
                             {"isActive", boolean(true)}};
    QJsonArray transforms;
    // These three fields are missing from `fields` because the server fills them in, each with the
    // time of the request.
    for (const char* field : {"createdAt", "lastLogin", "lastActive"}) {
        transforms.append(QJsonObject{{"fieldPath", field}, {"setToServerValue", "REQUEST_TIME"}});
    }
    const QJsonObject write{
        {"update", QJsonObject{{"name", root + "/users/" + alice.uid}, {"fields", fields}}},
        {"updateTransforms", transforms}};
    // The field values and the time stamps travel in one write, so the document never exists
    // without its stamps.
    const Reply commit = kv::test::runTask(send(nam, "POST", QUrl(docs.toString() + ":commit"),
                                                {{"writes", QJsonArray{write}}}, alice.idToken));
    ASSERT_EQ(commit.status, 200) << QJsonDocument(commit.json).toJson().toStdString();

    const QUrl aliceDoc(docs.toString() + "/users/" + alice.uid);
    const Reply own = kv::test::runTask(send(nam, "GET", aliceDoc, {}, alice.idToken));
    ASSERT_EQ(own.status, 200);
    const QJsonObject got = own.json.value("fields").toObject();
    EXPECT_EQ(own.json.value("name").toString(), root + "/users/" + alice.uid);
    EXPECT_EQ(got.value("email").toObject().value("stringValue").toString(), alice.email);
    // Looking for the key tells a stored null from a missing field: a missing field turns into an
    // empty object, which has no "nullValue".
    EXPECT_TRUE(got.value("premiumExpiry").toObject().contains("nullValue"));
    // The stamp must equal the commit's own time. Both are compared as text, so their precision
    // must match too.
    EXPECT_EQ(got.value("createdAt").toObject().value("timestampValue").toString(),
              commit.json.value("commitTime").toString());

    // Bob's token is valid, so this refusal is about whose document it is and not about a failed
    // sign-in.
    const Reply foreign = kv::test::runTask(send(nam, "GET", aliceDoc, {}, bob.idToken));
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(foreign.json.value("error").toObject().value("status").toString(),
              "PERMISSION_DENIED");
    // A request without a token is expected to get 403 as well, not 401.
    const Reply anonymous = kv::test::runTask(send(nam, "GET", aliceDoc, {}, {}));
    EXPECT_EQ(anonymous.status, 403);
}

}  // namespace
