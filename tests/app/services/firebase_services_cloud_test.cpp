// The Firestore and authentication services against the Authentication emulator and
// devcloud.

#include <gtest/gtest.h>

#include "app/services/firebase_service.h"
#include "app/services/firestore_service.h"
#include "platform/firebase/field_value.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/platform/firebase/firebase_failure.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"

using namespace kv::firebase;
using kv::test::CloudClients;
using kv::test::codeOf;
using kv::test::runTask;

namespace {

// The tests give this password to the accounts they create. The sign-up test also searches the
// captured log for it, so it must be a text that would not turn up there by chance.
const QString kPassword = QStringLiteral("services-pass-1");

// SetUp hands each test's own clients to the process-wide plugin registry. FirebaseService is a
// singleton and firestore is default-constructed before SetUp runs, so neither is given a client
// directly: the registry is where they meet the ones made here.
class ServicesCloud : public ::testing::Test {
protected:
    void SetUp() override {
        cloud = CloudClients::start(QStringLiteral("fbservices"));
        // A fatal failure in SetUp makes gtest skip the test body, so the bodies can use cloud
        // without a null check. TearDown still runs, and it does not touch cloud.
        ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
        auto& registry = kv::PluginRegistry::instance();
        // The registry outlives a single test, so whatever an earlier one provided is dropped
        // before the new clients go in.
        registry.reset();
        registry.provide<Authentication>(cloud->auth);
        registry.provide<Firestore>(cloud->db);
    }
    // TearDown runs before the fixture's members are destroyed, so the registry lets go of the
    // clients while cloud still exists.
    void TearDown() override { kv::PluginRegistry::instance().reset(); }

    // The user document as the server holds it, or an empty map.
    QJsonObject serverDocument(const QString& path) {
        // The admin request does not pass through the services under test, so it can confirm what
        // they report. A status other than 200 gives the empty map, whether the document is
        // missing or the request was refused.
        const auto result = runTask(cloud->admin(QByteArrayLiteral("GET"), "/documents/" + path));
        return result.status == 200 ? result.json : QJsonObject();
    }

    // A new account, signed in, that the server made a DJ; an empty uid when it did not.
    AuthUser signUpDj() {
        // Creating the account also signs it in, so the services act as this user from here on.
        // The role is then set through the admin route, under the new uid.
        AuthUser dj = runTask(cloud->auth->createUserWithEmailAndPassword(
            CloudClients::uniqueEmail("dj"), kPassword));
        const auto made = runTask(cloud->admin(QByteArrayLiteral("POST"), "/users/" + dj.uid,
                                               QJsonObject{{"role", "dj"}}));
        // gtest's ASSERT macros return void and do not compile in a function with a result. The
        // failure is recorded without stopping and the uid is cleared, so callers must ASSERT on
        // the uid before they write as this user.
        EXPECT_EQ(made.status, 200) << "the server did not make the account a DJ";
        if (made.status != 200) dj.uid.clear();
        return dj;
    }

    std::unique_ptr<CloudClients> cloud;
    FirestoreService firestore;
};

}  // namespace

TEST_F(ServicesCloud, SignUpMakesTheAccountAndTheWholeUserDocument) {
    // The capture starts before the first call, so the password search at the end covers the
    // successful sign-up as well as the refused one.
    kv::test::LogCapture log;
    const QString email = CloudClients::uniqueEmail("signup");
    const auto user =
        runTask(FirebaseService::instance().signUpWithEmail("Ann Viewer", email, kPassword));
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->displayName, "Ann Viewer");
    // The returned user alone would not show that the name also reached the client's signed-in
    // user.
    EXPECT_EQ(cloud->auth->currentUser()->displayName, "Ann Viewer");

    // The service's getDocument takes a bare uid and looks in "users", while the database's own
    // getDocument is given a whole path such as "series/whole".
    const auto document = runTask(firestore.getDocument(user->uid));
    ASSERT_TRUE(document.has_value());
    const QVariantMap& d = *document;
    EXPECT_EQ(d.value("id"), user->uid);
    EXPECT_EQ(d.value("email"), email);
    EXPECT_EQ(d.value("displayName"), "Ann Viewer");
    EXPECT_EQ(d.value("phone"), "");
    EXPECT_EQ(d.value("role"), "viewer");
    EXPECT_EQ(d.value("profileUrl"), "Profile_r2_c2.webp");
    EXPECT_EQ(d.value("isPremium"), QVariant(false));
    EXPECT_TRUE(d.contains("premiumExpiry"));
    // A stored null must arrive as a nullptr variant. A missing key would give an invalid
    // QVariant, which has a different type id.
    EXPECT_EQ(d.value("premiumExpiry").metaType().id(), QMetaType::Nullptr);
    EXPECT_EQ(d.value("isBanned"), QVariant(false));
    EXPECT_EQ(d.value("isActive"), QVariant(true));
    for (const char* stamp : {"createdAt", "lastLogin", "lastActive"}) {
        SCOPED_TRACE(stamp);
        EXPECT_EQ(d.value(stamp).metaType().id(), QMetaType::QDateTime);
        // The difference may have either sign, since the two clocks can disagree. secsTo gives 0
        // for an invalid date, so a missing stamp would pass here and it is the type check before
        // it that catches one.
        EXPECT_LT(qAbs(d.value(stamp).toDateTime().secsTo(QDateTime::currentDateTimeUtc())), 300);
    }
    // The keys have been looked at by name above, so the exact size rules out an extra field.
    EXPECT_EQ(d.size(), 13);  // the twelve fields and "id"

    bool verificationSent = false;
    // The list can hold codes of other accounts, so an entry counts when both the address, unique
    // to this test, and the request type match.
    for (const QJsonValue& code : runTask(cloud->oobCodes())) {
        const QJsonObject entry = code.toObject();
        if (entry["email"] == email && entry["requestType"] == "VERIFY_EMAIL")
            verificationSent = true;
    }
    EXPECT_TRUE(verificationSent);

    // The same address again: the caller gets the code, the log has the error.
    EXPECT_EQ(codeOf(FirebaseService::instance().signUpWithEmail("Ann", email, kPassword)),
              "email-already-in-use");
    EXPECT_EQ(log.count("SignUp Error: [firebase_auth/email-already-in-use]"), 1);
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();
}

TEST_F(ServicesCloud, SignInStampsLastLoginOnlyOnADocumentThatExists) {
    const QString email = CloudClients::uniqueEmail("signin");
    const auto created =
        runTask(FirebaseService::instance().signUpWithEmail("Bo", email, kPassword));
    // The stamp from sign-up is the baseline that the sign-in below must move forward.
    const QDateTime before =
        runTask(firestore.getDocument(created->uid))->value("lastLogin").toDateTime();
    runTask(cloud->auth->signOut());

    // The comparison below is strict and QDateTime keeps milliseconds, so a short wait sets the
    // two stamps apart.
    kv::test::spin(std::chrono::milliseconds(20));
    const auto user = runTask(FirebaseService::instance().signInWithEmail(email, kPassword));
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->uid, created->uid);
    // The test does not count on lastLogin being written by the time the sign-in returns, so it
    // polls. A plain read can give nullopt, hence the check of now before its value is used.
    EXPECT_TRUE(kv::test::spinUntil([&] {
        const auto now = runTask(firestore.getDocument(created->uid));
        return now && now->value("lastLogin").toDateTime() > before;
    }));

    // An account without a user document: the sign-in works and no document appears.
    runTask(cloud->auth->signOut());
    const QString bare = CloudClients::uniqueEmail("nodoc");
    // The account is made through the authentication client instead of FirebaseService, so the
    // sign-up step that writes the user document does not happen.
    const AuthUser account = runTask(cloud->auth->createUserWithEmailAndPassword(bare, kPassword));
    runTask(cloud->auth->signOut());
    kv::test::LogCapture log;
    EXPECT_EQ(runTask(FirebaseService::instance().signInWithEmail(bare, kPassword))->uid,
              account.uid);
    // The log line shows that the update was tried and refused. Without this wait, the two checks
    // for a missing document could pass simply because the update had not run yet.
    ASSERT_TRUE(kv::test::spinUntil([&] { return log.contains("lastLogin update failed"); }));
    EXPECT_TRUE(serverDocument("users/" + account.uid).isEmpty());
    EXPECT_EQ(runTask(firestore.getDocument(account.uid)), std::nullopt);

    const QString wrong =
        codeOf(FirebaseService::instance().signInWithEmail(email, "not-the-password"));
    // Firebase answers with one code or the other depending on whether email enumeration
    // protection is on. The log check after this stops its prefix before the code, so it fits
    // both.
    EXPECT_TRUE(wrong == "wrong-password" || wrong == "invalid-credential") << wrong.toStdString();
    EXPECT_EQ(log.count("SignIn Error: [firebase_auth/"), 1);

    runTask(FirebaseService::instance().sendPasswordResetEmail(email));
    bool resetSent = false;
    for (const QJsonValue& code : runTask(cloud->oobCodes())) {
        if (code.toObject()["email"] == email && code.toObject()["requestType"] == "PASSWORD_RESET")
            resetSent = true;
    }
    EXPECT_TRUE(resetSent);
    EXPECT_NE(codeOf(FirebaseService::instance().sendPasswordResetEmail(
                  CloudClients::uniqueEmail("nobody"))),
              "no error");
    // The reset for the known address logs no error, so the one line belongs to the unknown
    // address.
    EXPECT_EQ(log.count("Forgot Password Error: [firebase_auth/"), 1);
}

TEST_F(ServicesCloud, ReadsMapDocumentsMergesKeepFieldsAndTheDeltaQueryUsesUpdatedAt) {
    const AuthUser user = runTask(
        cloud->auth->createUserWithEmailAndPassword(CloudClients::uniqueEmail("reads"), kPassword));
    runTask(firestore.setDocument("users", {{"displayName", "Cy"}, {"phone", "0700"}}, user.uid));
    // This write names only the phone. "Cy" surviving it shows that setDocument merges into the
    // stored document instead of replacing it.
    runTask(firestore.setDocument("users", {{"phone", "0711"}}, user.uid));
    auto document = runTask(firestore.getDocument(user.uid));
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->value("id"), user.uid);
    EXPECT_EQ(document->value("displayName"), "Cy");
    EXPECT_EQ(document->value("phone"), "0711");
    // A field named "id" wins over the document id.
    runTask(firestore.setDocument("users", {{"id", "legacy-id"}}, user.uid));
    EXPECT_EQ(runTask(firestore.getDocument(user.uid))->value("id"), "legacy-id");

    const QString purchases = "users/" + user.uid + "/purchases";
    // The three purchases cover the cases of the delta query: m1 gets the server's current time,
    // m2 a date before the cutoff, and m3 no updatedAt. A Firestore range filter skips documents
    // that lack the field, so m3 shows up in the full fetch alone.
    runTask(firestore.setDocument(
        purchases, {{"itemId", "m1"}, {"updatedAt", FieldValue::serverTimestamp()}}, "m1"));
    runTask(firestore.setDocument(
        purchases,
        {{"itemId", "m2"}, {"updatedAt", QDateTime(QDate(1999, 6, 1), QTime(0, 0), Qt::UTC)}},
        "m2"));
    runTask(firestore.setDocument(purchases, {{"itemId", "m3"}}, "m3"));

    const auto all = runTask(firestore.fetchCollection(purchases));
    EXPECT_EQ(all.size(), 3);
    QStringList ids;
    for (const QVariantMap& map : all) ids.append(map.value("id").toString());
    // The test expects no particular order from a full fetch, so the ids are sorted first.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"m1", "m2", "m3"}));

    // Since 1 January 2000 (local time, sent as UTC): only m1, which has a later stamp.
    const auto changed = runTask(firestore.fetchUpdatedCollection(
        purchases, QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime)));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].value("id"), "m1");
    EXPECT_EQ(changed[0].value("updatedAt").metaType().id(), QMetaType::QDateTime);
    // A cutoff one hour ahead leaves out even m1. For the strict variant, no match is an ordinary
    // empty result and not a failure.
    EXPECT_TRUE(runTask(firestore.fetchUpdatedCollectionOrThrow(
                            purchases, QDateTime::currentDateTimeUtc().addSecs(3600)))
                    .isEmpty());

    // Someone else's data: the plain read gives nothing, the strict read says why.
    EXPECT_EQ(runTask(firestore.getDocument("someone-else")), std::nullopt);
    EXPECT_EQ(codeOf(firestore.getDocumentOrThrow("someone-else")), "permission-denied");
}

TEST_F(ServicesCloud, AWholeSeriesGoesUpWithItsSeriesLastAndComesOutAgain) {
    const AuthUser dj = signUpDj();
    ASSERT_FALSE(dj.uid.isEmpty());
    Series series;
    series.id = "whole";
    series.title = "Night Shift";
    series.category = PosterCategory::series;
    series.seasonsCount = 2;
    series.createdAt = QDateTime::currentDateTimeUtc();
    QList<Season> seasons;
    QList<Episode> episodes;
    // Season n gets n episodes: whole-s1e1, whole-s2e1 and whole-s2e2. With two seasons and the
    // series that makes six writes, which is three commits of two.
    for (int n = 1; n <= 2; ++n) {
        Season season;
        season.id = QStringLiteral("whole-s%1").arg(n);
        season.seriesId = series.id;
        season.seasonNumber = n;
        season.episodesCount = n;
        seasons.append(season);
        for (int e = 1; e <= n; ++e) {
            Episode episode;
            episode.id = QStringLiteral("whole-s%1e%2").arg(n).arg(e);
            episode.seriesId = series.id;
            episode.seasonId = season.id;
            episode.episodeNumber = e;
            episodes.append(episode);
        }
    }
    // Stored paths of the series' documents.
    const auto stored = [&] {
        QStringList paths;
        for (const QString collection : {"series", "seasons", "episodes"}) {
            for (const DocumentSnapshot& doc : runTask(cloud->db->getCollection(collection))) {
                // The collections may hold documents of other series. The series itself is matched
                // by its document id, its seasons and episodes by their seriesId field.
                if (doc.id == series.id || doc.data.value("seriesId") == series.id)
                    paths << collection + "/" + doc.id;
            }
        }
        paths.sort();
        return paths;
    };
    const QStringList all{"episodes/whole-s1e1", "episodes/whole-s2e1", "episodes/whole-s2e2",
                          "seasons/whole-s1",    "seasons/whole-s2",    "series/whole"};

    // Two writes a commit: the seasons, two episodes, then the last episode with the series.
    // The third commit is refused: what the first two wrote stays, but no series.
    const QString commits =
        "/v1/projects/" + cloud->env.projectId + "/databases/(default)/documents:commit";
    // "after" lets two commits through before the 503. The removal further down commits to the
    // same path and must succeed, so the test relies on the fault being spent by one refusal.
    ASSERT_EQ(runTask(cloud->admin(QByteArrayLiteral("POST"), "/faults",
                                   QJsonObject{{"path", commits}, {"status", 503}, {"after", 2}}))
                  .status,
              200);
    try {
        runTask(firestore.uploadWholeSeries(series, seasons, episodes, 2));
        // FAIL() returns from the test and does not throw, so it cannot end up in the catch below.
        FAIL() << "expected the upload to fail";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Failed to upload series: "))
            << e.what();
    }
    // A commit applies all its writes or none, so whole-s2e2 is absent together with the series it
    // shared the third commit with.
    EXPECT_EQ(stored(), (QStringList{"episodes/whole-s1e1", "episodes/whole-s2e1",
                                     "seasons/whole-s1", "seasons/whole-s2"}));
    // The ids include whole-s2e2 and the series, neither of which is stored. Removing an absent
    // document has to succeed, so that the full list can clear a partial upload.
    runTask(firestore.removeWholeSeries(series.id, {"whole-s1", "whole-s2"},
                                        {"whole-s1e1", "whole-s2e1", "whole-s2e2"}, 2));
    EXPECT_EQ(stored(), QStringList());

    // Written twice, in one commit: the same documents, with their own counts.
    runTask(firestore.uploadWholeSeries(series, seasons, episodes));
    // The ids come from the caller, so the second upload lands on the same documents instead of
    // adding new ones.
    runTask(firestore.uploadWholeSeries(series, seasons, episodes));
    EXPECT_EQ(stored(), all);
    const DocumentSnapshot written = runTask(cloud->db->getDocument("series/whole"));
    // Two uploads leave the count at 2, because uploadWholeSeries stores the counts it is given.
    // uploadSeason and uploadEpisode add one to the parent instead.
    EXPECT_EQ(written.data.value("seasonsCount"), QVariant::fromValue(qint64(2)));
    EXPECT_EQ(written.data.value("updatedAt").metaType().id(), QMetaType::QDateTime);
    const DocumentSnapshot second = runTask(cloud->db->getDocument("seasons/whole-s2"));
    EXPECT_EQ(second.data.value("episodesCount"), QVariant::fromValue(qint64(2)));
    EXPECT_EQ(second.data.value("updatedAt").metaType().id(), QMetaType::QDateTime);
}

TEST_F(ServicesCloud, UploadsCountSeasonsAndEpisodesAndAMissingSeasonFailsAfterTheEpisode) {
    const AuthUser dj = signUpDj();
    ASSERT_FALSE(dj.uid.isEmpty());

    const QDateTime created = QDateTime::currentDateTimeUtc();
    Series series;
    series.createdAt = created;
    series.title = "Night Shift";
    series.category = PosterCategory::series;
    // One uploadSeason must turn this 2 into 3. Counting the stored seasons of this new series
    // would give 1.
    series.seasonsCount = 2;
    const QString seriesId = runTask(firestore.uploadSeries(series));
    Season season;
    season.seriesId = seriesId;
    season.seasonNumber = 3;
    season.createdAt = created;
    const QString seasonId = runTask(firestore.uploadSeason(season));
    const DocumentSnapshot counted = runTask(cloud->db->getDocument("series/" + seriesId));
    EXPECT_EQ(counted.data.value("seasonsCount"), QVariant::fromValue(qint64(3)));
    EXPECT_EQ(counted.data.value("updatedAt").metaType().id(), QMetaType::QDateTime);

    Episode episode;
    episode.seriesId = seriesId;
    episode.seasonId = seasonId;
    episode.title = "Pilot";
    episode.createdAt = created;
    runTask(firestore.uploadEpisode(episode));
    EXPECT_EQ(runTask(cloud->db->getDocument("seasons/" + seasonId)).data.value("episodesCount"),
              QVariant::fromValue(qint64(1)));

    // The stamp is taken after the good episode upload has finished, so a later change could come
    // only from the orphan.
    const QVariant seriesStamp =
        runTask(cloud->db->getDocument("series/" + seriesId)).data.value("updatedAt");
    Episode orphan = episode;
    orphan.seasonId = QStringLiteral("no-such-season");
    orphan.title = "Orphan";
    try {
        runTask(firestore.uploadEpisode(orphan));
        FAIL() << "expected the upload to fail";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            "Failed to upload episode: [cloud_firestore/not-found]"))
            << e.what();
    }
    // The failed upload returned no id, so the stored episode has to be found by its title.
    int orphans = 0;
    for (const DocumentSnapshot& stored : runTask(cloud->db->getCollection("episodes"))) {
        if (stored.data.value("title") == "Orphan") ++orphans;
    }
    EXPECT_EQ(orphans, 1);  // the episode stays
    // The unchanged stamp shows the order of the steps: the episode is written, the season update
    // fails, and the series is not touched after that.
    EXPECT_EQ(runTask(cloud->db->getDocument("series/" + seriesId)).data.value("updatedAt"),
              seriesStamp);

    Collection collection;
    collection.title = "Best of";
    collection.createdAt = created;
    collection.category = PosterCategory::collections;
    const QString posterId = runTask(firestore.uploadCollection(collection));
    const DocumentSnapshot poster = runTask(cloud->db->getDocument("posters/" + posterId));
    // The service adds "id" to the maps it returns, but this read goes straight to the database,
    // so the id must be stored as a field.
    EXPECT_EQ(poster.data.value("id"), posterId);
    EXPECT_EQ(poster.data.value("title"), "Best of");

    // A viewer may not publish.
    ASSERT_EQ(runTask(cloud->admin(QByteArrayLiteral("POST"), "/users/" + dj.uid,
                                   QJsonObject{{"role", "viewer"}}))
                  .status,
              200);
    Movie movie;
    movie.title = "Refused";
    movie.createdAt = created;
    try {
        // The same account is still signed in and just its role on the server has changed, so the
        // refusal comes from the server.
        runTask(firestore.uploadMovie(movie));
        FAIL() << "expected the upload to fail";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            "Failed to upload movie: [cloud_firestore/permission-denied]"))
            << e.what();
    }
}
