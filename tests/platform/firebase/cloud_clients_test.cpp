// The Firebase clients against the Authentication emulator and devcloud.

#include "tests/platform/firebase/cloud_clients.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>

#include "platform/firebase/field_value.h"
#include "tests/platform/firebase/firebase_failure.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using namespace kv::firebase;
using kv::test::CloudClients;
using kv::test::codeOf;
using kv::test::runTask;

namespace {

const QString kPassword = QStringLiteral("cloud-pass-1");

// Gives each test its own namespace and a newly created account, which is also the signed-in user
// of `cloud`.
class FirebaseCloud : public ::testing::Test {
protected:
    void SetUp() override {
        cloud = CloudClients::start(QStringLiteral("fbclients"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use `cloud`
        // without checking it for null.
        ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
        // A fixed address would fail with email-already-in-use on a second run against the same
        // emulator.
        email = CloudClients::uniqueEmail(QStringLiteral("clients"));
        user = runTask(cloud->auth->createUserWithEmailAndPassword(email, kPassword));
    }

    std::unique_ptr<CloudClients> cloud;
    QString email;
    AuthUser user;
};

}  // namespace

TEST_F(FirebaseCloud, AuthenticationErrorsArriveWithTheirCodes) {
    auto& auth = *cloud->auth;
    EXPECT_EQ(codeOf(auth.createUserWithEmailAndPassword(email, kPassword)),
              "email-already-in-use");
    // A new address, so the two-character password is the one thing to object to.
    EXPECT_EQ(codeOf(auth.createUserWithEmailAndPassword(CloudClients::uniqueEmail("weak"), "12")),
              "weak-password");
    EXPECT_EQ(codeOf(auth.createUserWithEmailAndPassword("not-an-email", kPassword)),
              "invalid-email");
    // A project with e-mail enumeration protection answers invalid-credential for both.
    const QString wrong = codeOf(auth.signInWithEmailAndPassword(email, "wrong-password"));
    EXPECT_TRUE(wrong == "wrong-password" || wrong == "invalid-credential") << wrong.toStdString();
    const QString unknown =
        codeOf(auth.signInWithEmailAndPassword(CloudClients::uniqueEmail("nobody"), kPassword));
    EXPECT_TRUE(unknown == "user-not-found" || unknown == "invalid-credential")
        << unknown.toStdString();
}

TEST_F(FirebaseCloud, TheSessionSurvivesARestartInAPrivateFileAndTheStreamStartsWithIt) {
    EXPECT_EQ(cloud->auth->currentUser()->email, email);
    const QString path = cloud->auth->sessionPath();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The first set of clients is still alive here, so the second one reads the session file while
    // the first still has it in use.
    auto again = cloud->restart();
    ASSERT_TRUE(again.auth->currentUser().has_value());
    EXPECT_EQ(again.auth->currentUser()->uid, user.uid);
    QObject context;
    QList<std::optional<AuthUser>> events;
    Subscription stream = again.auth->authStateChanges(
        &context, [&](const std::optional<AuthUser>& u) { events.append(u); });
    ASSERT_TRUE(kv::test::spinUntil([&] { return !events.isEmpty(); }));
    // ASSERT and not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(events.first().has_value());
    EXPECT_EQ(events.first()->uid, user.uid);

    // The restored session works against the services: a forced refresh, then a read.
    const IdTokenResult token = runTask(again.auth->getIdTokenResult(true));
    EXPECT_EQ(token.claims.value("user_id").toString(), user.uid);
    const DocumentSnapshot mine =
        runTask(again.db->getDocument("users/" + user.uid + "/purchases/none"));
    // A document missing from the user's own data is a normal result with `exists` false, not an
    // error.
    EXPECT_FALSE(mine.exists);

    runTask(again.auth->signOut());
    // The second event is the sign-out. It also removes the file that the first set of clients
    // wrote, since both share one folder.
    ASSERT_TRUE(kv::test::spinUntil([&] { return events.size() == 2; }));
    EXPECT_FALSE(events[1].has_value());
    EXPECT_FALSE(QFile::exists(path));
}

// Goes through three writes to one document: a full set, a merge that leaves isInWatchlist and
// views alone, and an update that raises views from 2 to 3.
TEST_F(FirebaseCloud, MergeKeepsOtherFieldsAndAnIncrementCountsOnTheServer) {
    const QString doc = "users/" + user.uid + "/media_metadata/m1";
    // The last argument selects merging: false replaces the whole document, true in the next call
    // changes the named fields alone.
    runTask(cloud->db->setDocument(
        doc, {{"progress", 0.5}, {"isInWatchlist", true}, {"views", qint64(2)}}, false));
    runTask(cloud->db->setDocument(
        doc, {{"progress", 0.75}, {"updatedAt", FieldValue::serverTimestamp()}}, true));
    // The amount is a qint64 so that the sum stays an integer; the check below expects qint64 3.
    runTask(cloud->db->updateDocument(doc, {{"views", FieldValue::increment(qint64(1))}}));

    const DocumentSnapshot after = runTask(cloud->db->getDocument(doc));
    EXPECT_EQ(after.data.value("progress"), QVariant(0.75));
    EXPECT_EQ(after.data.value("isInWatchlist"), QVariant(true));
    EXPECT_EQ(after.data.value("views"), QVariant::fromValue(qint64(3)));
    const QDateTime stamped = after.data.value("updatedAt").toDateTime();
    EXPECT_EQ(after.data.value("updatedAt").metaType().id(), QMetaType::QDateTime);
    // Leaves room for five minutes of difference, either way, between the server's clock and this
    // one.
    EXPECT_LT(qAbs(stamped.secsTo(QDateTime::currentDateTimeUtc())), 300);

    // Another user's data is refused, and the refusal is not mistaken for a missing document.
    EXPECT_EQ(codeOf(cloud->db->getDocument("users/someone-else")), "permission-denied");
    // An update needs an existing document, whereas a set would have created this one.
    EXPECT_EQ(
        codeOf(cloud->db->updateDocument("users/" + user.uid + "/media_metadata/none", {{"a", 1}})),
        "not-found");
}

// Two transactions read and write the same counter at once. If conflicts went unnoticed, both
// could read 0 and write 1; the expected 2 shows that one of them saw the other's result.
TEST_F(FirebaseCloud, ConcurrentTransactionsAreBothCounted) {
    const QString doc = "users/" + user.uid + "/counters/subscribers";
    auto count = [&]() -> QCoro::Task<void> {
        // Named, not written into the co_await: GCC 12 destroys such a temporary twice.
        Firestore::TransactionHandler increment = [&](Transaction& tx) -> QCoro::Task<void> {
            // Firestore can run a handler again after a conflict, so the new total must come from
            // a read made inside it, and the handler should change nothing outside the
            // transaction.
            const DocumentSnapshot current = co_await tx.get(doc);
            // A missing document counts as 0, so whichever transaction commits first creates it
            // with total 1.
            const qint64 total = current.exists ? current.data.value("total").toLongLong() : 0;
            tx.set(doc, {{"total", total + 1}, {"updatedAt", FieldValue::serverTimestamp()}});
        };
        auto running = cloud->db->runTransaction(std::move(increment));
        co_await std::move(running);
    };
    auto both = [&]() -> QCoro::Task<void> {
        // Both tasks start before either is awaited, which lets the transactions overlap.
        auto first = count();
        auto second = count();
        co_await std::move(first);
        co_await std::move(second);
    };
    runTask(both());
    EXPECT_EQ(runTask(cloud->db->getDocument(doc)).data.value("total"),
              QVariant::fromValue(qint64(2)));
}

TEST_F(FirebaseCloud, ASnapshotStreamSeesTheDocumentAppear) {
    // The time in the id makes sure that the document does not exist yet when the watch begins.
    const QString checkout = QStringLiteral("ws_CO_%1").arg(QDateTime::currentMSecsSinceEpoch());
    QObject context;
    QList<DocumentSnapshot> events;
    Subscription stream =
        cloud->db->watchDocument("users/" + user.uid + "/payments/" + checkout, &context,
                                 [&](const DocumentSnapshot& s) { events.append(s); });
    // Wait for the "missing" event before creating the payment; otherwise the first event might
    // already show the document.
    ASSERT_TRUE(kv::test::spinUntil([&] { return events.size() == 1; }));
    EXPECT_FALSE(events[0].exists);

    QJsonObject payment;
    payment.insert("uid", user.uid);
    // This id has to match the one in the watched path, since the payment appears under it.
    payment.insert("checkoutRequestId", checkout);
    payment.insert("status", "completed");
    ASSERT_EQ(runTask(cloud->admin(QByteArrayLiteral("POST"), "/payments", payment)).status, 200);
    // The change is found by polling and passes through the cloud first, so this wait gets a
    // longer limit.
    ASSERT_TRUE(kv::test::spinUntil([&] { return events.size() == 2; }, std::chrono::seconds(20)));
    EXPECT_TRUE(events[1].exists);
    EXPECT_EQ(events[1].data.value("status").toString(), "completed");
}
