// The services without a cloud: Google sign-in on a platform without it, reads and writes
// while the document service cannot be reached, and the server times of reads.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/services/firebase_service.h"
#include "app/services/firestore_service.h"
#include "platform/firebase/auth/google_sign_in.h"
#include "platform/firebase/core/local_firebase_core.h"
#include "platform/firebase/firestore/rest_firestore.h"
#include "tests/platform/firebase/loopback_http.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"

using namespace kv::firebase;
using kv::test::runTask;

namespace {

// Stands in for a platform that has Google sign-in. It counts initialisations, so the test can
// tell a repeated call from a repeated initialisation, and its empty authentication result plays a
// user who cancels.
struct WorkingGoogleSignIn : GoogleSignIn {
    int initialised = 0;
    QCoro::Task<void> initialize() override {
        ++initialised;
        co_return;
    }
    QCoro::Task<std::optional<GoogleAccount>> authenticate() override { co_return std::nullopt; }
};

}  // namespace

TEST(FirebaseServiceGoogle, FailsUntilThereIsAnImplementationAndThenInitialisesOnce) {
    kv::PluginRegistry::instance().reset();
    // The service is a process-wide singleton, so its initialised state outlasts a test. The first
    // half here needs it not yet initialised: a test that succeeds in initialising it must not run
    // earlier in the same process.
    auto& service = FirebaseService::instance();
    kv::test::LogCapture log;

    // No configuration, no plugin: each call tries again and logs its failure.
    runTask(service.initGoogleSignIn());
    // The lookup answers every key, so configuration no longer stands in the way and the next
    // failure comes from the missing plugin.
    service.setConfigLookup(
        [](const QString&) -> std::optional<QString> { return QStringLiteral("client-id"); });
    runTask(service.initGoogleSignIn());
    EXPECT_FALSE(service.isGoogleSignInInitialized());
    // One failure is from the call without configuration, the other from the call without a
    // plugin. The count is asserted because the next line reads the second entry by index.
    ASSERT_EQ(log.count("❌ Google Sign-In Initialization Error: "), 2);
    EXPECT_TRUE(log.lines()[1].contains("MissingPluginException")) << log.lines()[1].toStdString();

    // A sign-in retries the initialisation, then gives no user.
    EXPECT_EQ(runTask(service.signInWithGoogle()), std::nullopt);
    EXPECT_EQ(log.count("❌ Google Sign-In Initialization Error: "), 3);
    EXPECT_EQ(log.count("Google Authenticate Error/Cancel: MissingPluginException"), 1);
    // The missing plugin is reported by the authentication step and does not also reach the
    // general sign-in error.
    EXPECT_EQ(log.count("Google SignIn Error"), 0);

    auto google = std::make_shared<WorkingGoogleSignIn>();
    // The plugin is provided after three failed attempts, so the service must look it up again on
    // a new attempt and not remember its absence.
    kv::PluginRegistry::instance().provide<GoogleSignIn>(google);
    runTask(service.initGoogleSignIn());
    runTask(service.initGoogleSignIn());
    EXPECT_TRUE(service.isGoogleSignInInitialized());
    EXPECT_EQ(google->initialised, 1);
    EXPECT_EQ(log.count("✅ Google Sign-In initialized"), 1);
    // A cancelled authentication gives no user and no error line.
    EXPECT_EQ(runTask(service.signInWithGoogle()), std::nullopt);
    // The one line is still the earlier missing plugin, so the cancelled attempt added none.
    EXPECT_EQ(log.count("Google Authenticate Error/Cancel"), 1);
    kv::PluginRegistry::instance().reset();
}

TEST(FirestoreServiceOffline, ReadsGiveNothingUnlessAskedForTheFailureAndWritesFail) {
    auto core = std::make_shared<LocalFirebaseCore>();
    core->initializeAppNow(FirebaseOptions{"key", "app", "sender", "demo", {}, {}, {}},
                           kDefaultAppName);
    // Nothing listens on port 1: the service is down.
    FirestoreService service(
        std::make_shared<RestFirestore>(core, FirestoreConfig{"http://127.0.0.1:1"}));
    kv::test::LogCapture log;

    EXPECT_EQ(runTask(service.getDocument("u1")), std::nullopt);
    EXPECT_TRUE(runTask(service.fetchCollection("users/u1/purchases")).isEmpty());
    EXPECT_TRUE(
        runTask(service.fetchUpdatedCollection("users/u1/purchases", QDateTime::currentDateTime()))
            .isEmpty());
    // The plain reads swallow the failure without logging it. A caller that must tell an outage
    // from missing data needs the OrThrow variants.
    EXPECT_TRUE(log.lines().isEmpty());

    // The task is taken by value and moved on, since a QCoro task cannot be copied. An exception
    // of another type is not caught here and fails the test.
    auto failureOf = [](auto task) -> QString {
        try {
            runTask(std::move(task));
        } catch (const FirestoreException& e) {
            return e.code();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(failureOf(service.getDocumentOrThrow("u1")), "unavailable");
    EXPECT_EQ(failureOf(service.fetchCollectionOrThrow("users/u1/purchases")), "unavailable");
    EXPECT_EQ(failureOf(service.fetchUpdatedCollectionOrThrow("users/u1/purchases",
                                                              QDateTime::currentDateTime())),
              "unavailable");
    // Unlike the plain reads, setDocument has to report the failure. The malformed id after it
    // gives "invalid-argument" against the same dead address, so the id is checked before the
    // connection matters.
    EXPECT_EQ(failureOf(service.setDocument("users", {{"a", 1}}, "u1")), "unavailable");
    // An id never spans segments.
    EXPECT_EQ(failureOf(service.setDocument("users", {{"a", 1}}, "u1/purchases/p1")),
              "invalid-argument");

    Movie movie;
    movie.title = "Dune";
    movie.createdAt = QDateTime::currentDateTimeUtc();
    try {
        runTask(service.uploadMovie(movie));
        FAIL() << "expected the upload to fail";
    } catch (const std::runtime_error& e) {
        // The upload puts its own prefix before the Firestore error, and the code stays readable
        // in the text.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            "Failed to upload movie: [cloud_firestore/unavailable]"))
            << e.what();
    }
}

TEST(FirestoreServiceTimed, TheServerTimeIsTheReadTimeElseTheNewestUpdatedAt) {
    auto core = std::make_shared<LocalFirebaseCore>();
    core->initializeAppNow(FirebaseOptions{"key", "app", "sender", "demo", {}, {}, {}},
                           kDefaultAppName);
    // Builds one element of a Firestore query answer. The value of updatedAt is passed in already
    // wrapped with its type, so a case can supply a string where a timestamp is expected.
    const auto document = [](const QString& id, const QJsonObject& updatedAt) {
        return QJsonObject{
            {"document",
             QJsonObject{{"name", "projects/demo/databases/(default)/documents/users/u1/p/" + id},
                         {"fields", QJsonObject{{"updatedAt", updatedAt}}}}}};
    };
    const auto at = [](const char* text) { return QJsonObject{{"timestampValue", text}}; };
    const auto utc = [](int second) {
        return QDateTime(QDate(2026, 12, 16), QTime(14, 0, second), Qt::UTC);
    };
    struct Case {
        const char* name;
        QJsonArray answer;
        QDateTime serverTime;
        qsizetype documents;
    };
    // In the first case the read time, second 5, wins over an updatedAt at second 9. In the
    // second, seconds 1 and 3 are timestamps and the 2030 value is a string, so second 3 wins, yet
    // all three documents are returned. An answer with neither gives an invalid QDateTime and no
    // documents.
    const Case cases[] = {
        {"the read time, even with a newer updatedAt",
         {document("a", at("2026-12-16T14:00:09Z")),
          QJsonObject{{"readTime", "2026-12-16T14:00:05Z"}}},
         utc(5),
         1},
        {"no read time: the newest updatedAt that is a timestamp",
         {document("a", at("2026-12-16T14:00:01Z")), document("b", at("2026-12-16T14:00:03Z")),
          document("c", QJsonObject{{"stringValue", "2030-01-01T00:00:00Z"}})},
         utc(3),
         3},
        {"neither", {QJsonObject{}}, QDateTime(), 0},
    };
    kv::test::LoopbackHttp server;
    FirestoreService service(std::make_shared<RestFirestore>(core, FirestoreConfig{server.base()}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler is replaced in each round before the read, because it answers from the
        // current case. It ignores the query, so the cutoff passed below filters nothing.
        server.setHandler([&](const kv::test::HttpExchange&) {
            return kv::test::HttpReply{200, QJsonDocument(c.answer).toJson()};
        });
        const auto read = runTask(service.fetchUpdatedCollectionTimedOrThrow("users/u1/p", utc(0)));
        EXPECT_EQ(read.serverTime, c.serverTime);
        EXPECT_EQ(read.documents.size(), c.documents);
    }
}
