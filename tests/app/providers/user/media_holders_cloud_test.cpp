// The viewing-metadata holder's reads and writes against the Authentication emulator and
// devcloud's Firestore, over real boxes.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <memory>

#include "app/providers/user/user_media_metadata_provider.h"
#include "tests/app/support/box_fixture.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using kv::test::CloudClients;
using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;
using namespace std::chrono_literals;

namespace {

// Follows viewing records between the holder, its box and the server. The tests change a record
// through the holder or put a document straight on the server, then compare three places: the
// holder's memory, the box and the server's copy. How often the holder saves is read from the
// cloud's request log, which the tests empty after init or just before a restart so that counts
// start at zero. Saves run in the background, so their effects are polled for, and a further wait
// gives an unwanted extra save time to appear.
const QString kMetaBox = QString::fromLatin1(BoxService::kMetaBox);

// Holds the cloud and a new user for one test, with helpers that go round the holder: they read
// and write server documents through the admin routes and read the stamp from the box.
class MediaHoldersCloud : public kv::test::BoxFixture {
protected:
    void SetUp() override {
        cloud = CloudClients::start(QStringLiteral("mediaholders"));
        ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
        uid = runTask(cloud->auth->createUserWithEmailAndPassword(
                          CloudClients::uniqueEmail("media"), QStringLiteral("pass-123456")))
                  .uid;
    }

    QString documentPath(const QString& mediaId) const {
        return "users/" + uid + "/media_metadata/" + mediaId;
    }
    // An answer other than 200 gives an empty object, so a document that does not exist yet reads
    // as lastPosition 0 and a polling caller simply tries again.
    QJsonObject serverDocument(const QString& mediaId) {
        const auto result = runTask(cloud->admin("GET", "/documents/" + documentPath(mediaId)));
        return result.status == 200 ? result.json.value("data").toObject() : QJsonObject();
    }
    void putServerDocument(const QString& mediaId, const QJsonObject& data) {
        ASSERT_EQ(
            runTask(cloud->admin("PUT", "/documents/" + documentPath(mediaId), {{"data", data}}))
                .status,
            200);
    }
    // Counts commit requests logged since the last clearRequests, whichever document they wrote. A
    // request is in the log as soon as it arrives, so a stalled save counts before it is answered.
    int commits() {
        int count = 0;
        const auto result = runTask(cloud->admin("GET", "/requests"));
        for (const QJsonValue& entry : result.json.value("requests").toArray())
            if (entry["path"].toString().endsWith(":commit")) ++count;
        return count;
    }
    void clearRequests() { (void)runTask(cloud->admin("DELETE", "/requests")); }
    // Empty when no stamp is stored, which is how the failed fetch below is recognised.
    std::optional<QString> storedStamp() {
        BoxService boxes(store());
        return runTask(
            boxes.get<QString>(kMetaBox, UserMediaMetadataProvider::stampName(uid) + "_lastSync"));
    }

    std::unique_ptr<CloudClients> cloud;
    QString uid;
};

TEST_F(MediaHoldersCloud, ReportsAreSavedAfterTheLastOfABurstAndTogglesAtOnce) {
    UserMediaMetadataProvider metadata(store(), FirestoreService(cloud->db));
    runTask(metadata.init(uid));
    clearRequests();

    // The reports come 500 ms apart, inside the holder's default pause, so each one puts the save
    // off again and the three go out as one commit holding 3000.
    for (qint64 position : {1000, 2000, 3000}) {
        runTask(metadata.updatePlaybackPosition(MediaItemType::movie, "m1", position, 10000));
        spin(500ms);
    }
    ASSERT_TRUE(spinUntil([&] { return commits() >= 1; }));
    // One commit has been seen by now; this wait would let a second one show up.
    spin(1500ms);
    EXPECT_EQ(commits(), 1);
    QJsonObject saved = serverDocument("m1");
    EXPECT_EQ(saved.value("lastPosition").toInt(), 3000);
    EXPECT_EQ(saved.value("itemType"), QJsonValue("movie"));
    // Polled because the flag is cleared after the answer reaches the holder, which is later than
    // the moment the commit shows in the log.
    EXPECT_TRUE(spinUntil([&] { return !metadata.getById("m1")->isDirty; }));

    // With the pause far away, a toggle still reaches the document: it does not wait.
    metadata.setSaveDelay(60s);
    runTask(metadata.toggleWatchlist("s1", MediaItemType::series));
    // The count runs on from the burst: one commit before, so this toggle makes two and the next
    // one three.
    ASSERT_TRUE(spinUntil([&] { return commits() == 2; }));
    saved = serverDocument("s1");
    EXPECT_EQ(saved.value("isWatchList"), QJsonValue(true));
    EXPECT_EQ(saved.value("lastPosition").toInt(), 0);

    runTask(metadata.toggleWatchlist("s1", MediaItemType::series));
    ASSERT_TRUE(spinUntil([&] { return commits() == 3; }));
    EXPECT_EQ(serverDocument("s1").value("isWatchList"), QJsonValue(false));
    // Switching the flag off again leaves the record in place.
    EXPECT_TRUE(metadata.contains("s1"));
}

TEST_F(MediaHoldersCloud, AChangeMadeWhileASaveIsInFlightIsKept) {
    UserMediaMetadataProvider metadata(store(), FirestoreService(cloud->db));
    // A short pause gets the first save under way quickly, so that the second report falls within
    // its 1500 ms stall.
    metadata.setSaveDelay(100ms);
    runTask(metadata.init(uid));
    clearRequests();
    // The fault is matched by request path, so this has to be the exact path a save is sent to.
    const QString commit =
        "/v1/projects/" + cloud->env.projectId + "/databases/(default)/documents:commit";
    ASSERT_EQ(
        runTask(cloud->admin("POST", "/faults", {{"path", commit}, {"stallMs", 1500}})).status,
        200);

    runTask(metadata.updatePlaybackPosition(MediaItemType::movie, "m1", 1000, 10000));
    ASSERT_TRUE(spinUntil([&] { return commits() == 1; }));  // the first save is stalled
    runTask(metadata.updatePlaybackPosition(MediaItemType::movie, "m1", 4000, 10000));
    ASSERT_TRUE(spinUntil([&] { return commits() == 2; }));
    spin(2500ms);  // both saves have answered, the stalled one last

    // The answer to the first save, which carried 1000, must not overwrite or discard the 4000
    // reported meanwhile. Memory, server and box are checked in turn, the box after a reopen.
    EXPECT_EQ(metadata.getById("m1")->lastPosition, 4000);
    EXPECT_EQ(serverDocument("m1").value("lastPosition").toInt(), 4000);
    reopen();
    BoxService boxes(store());
    const auto stored = runTask(boxes.get<MediaMetadata>(BoxService::kMediaMetadataBox, "m1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->lastPosition, 4000);
}

TEST_F(MediaHoldersCloud, FetchesReadItemTypesSkipBadDocumentsAndKeepStampsOnFailure) {
    const QJsonObject fields{{"lastPosition", 1000},
                             {"watchProgress", 0.25},
                             {"isDownloaded", false},
                             {"isWatchList", true},
                             {"isLiked", false}};
    // Item types are matched by exact case: "episode" is recognised, while "Episode" and a missing
    // field both end up as unknownMedia and still give a record.
    QJsonObject episode = fields;
    episode.insert("itemType", "episode");
    QJsonObject otherCase = fields;
    otherCase.insert("itemType", "Episode");
    // Without lastPosition the document cannot become a record. It must be left out without
    // costing the other three documents of the same fetch.
    QJsonObject broken = fields;
    broken.remove("lastPosition");
    putServerDocument("a", episode);
    putServerDocument("b", otherCase);
    putServerDocument("c", fields);  // no itemType
    putServerDocument("bad", broken);

    UserMediaMetadataProvider metadata(store(), FirestoreService(cloud->db));
    runTask(metadata.init(uid));  // empty box: the full fetch
    struct Case {
        const char* id;
        MediaItemType type;
    };
    for (const Case& c : {Case{"a", MediaItemType::episode}, Case{"b", MediaItemType::unknownMedia},
                          Case{"c", MediaItemType::unknownMedia}}) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(metadata.getById(c.id));
        EXPECT_EQ(metadata.getById(c.id)->itemType, c.type);
    }
    EXPECT_FALSE(metadata.contains("bad"));
    const auto stamp = storedStamp();
    ASSERT_TRUE(stamp);

    // Nothing changed since the stamp: no stamp write, nobody told.
    QSignalSpy changed(&metadata, &UserMediaMetadataProvider::changed);
    spin(20ms);  // the stamp text has millisecond precision
    runTask(metadata.deltaSync(true));
    // The wait above has moved the clock on, so a stamp written again would differ in its text.
    EXPECT_EQ(storedStamp(), stamp);
    EXPECT_EQ(changed.size(), 0);

    // A failed full fetch: no records, no stamp, no notification, and it can run again.
    BoxService boxes(store());
    runTask(metadata.clearAll());
    // The stamp is removed by hand, so that a stamp found after the failed fetch could only have
    // come from that fetch.
    runTask(boxes.deleteKey<QString>(kMetaBox,
                                     UserMediaMetadataProvider::stampName(uid) + "_lastSync"));
    // Drops signals from the clearing itself, so the count below belongs to the failed fetch
    // alone.
    changed.clear();
    const QString list = "/v1/projects/" + cloud->env.projectId +
                         "/databases/(default)/documents/" + "users/" + uid + "/media_metadata";
    ASSERT_EQ(runTask(cloud->admin("POST", "/faults", {{"path", list}, {"status", 500}})).status,
              200);
    runTask(metadata.syncFromFirestore());
    EXPECT_FALSE(storedStamp());
    EXPECT_EQ(changed.size(), 0);
    // A failure has to reset this state too, or the holder would go on reporting a sync that has
    // ended.
    EXPECT_FALSE(metadata.isSyncing());
    // The fault applied to one request, so the same call now gets through and brings back both the
    // records and the stamp.
    runTask(metadata.syncFromFirestore());
    EXPECT_TRUE(metadata.contains("a"));
    EXPECT_TRUE(storedStamp());
}

TEST_F(MediaHoldersCloud, AFetchedRecordIsCleanAndTheNextStartSendsOnlyWhatWasNeverSaved) {
    // Documents as this client writes them carry its dirty flag.
    const QJsonObject document{
        {"id", "m1"},      {"itemType", "movie"},  {"lastPosition", 1000},  {"watchProgress", 0.1},
        {"isDirty", true}, {"isWatchList", false}, {"isDownloaded", false}, {"isLiked", false}};
    putServerDocument("m1", document);
    {
        UserMediaMetadataProvider metadata(store(), FirestoreService(cloud->db));
        runTask(metadata.init(uid));
        ASSERT_TRUE(metadata.contains("m1"));
        // The flag in the document belongs to whoever wrote it. Taken over here, it would mark m1
        // as unsaved and the next start would send the old copy back.
        EXPECT_FALSE(metadata.getById("m1")->isDirty);
        // A change left unsaved: the program ends inside the pause.
        metadata.setSaveDelay(60s);
        // The holder is destroyed at the end of this block, long before the 60 s are up, so m2
        // remains only in the box, still marked dirty.
        runTask(metadata.updatePlaybackPosition(MediaItemType::movie, "m2", 3000, 10000));
    }
    // Another device moves on with m1 meanwhile.
    QJsonObject newer = document;
    newer["lastPosition"] = 5000;
    putServerDocument("m1", newer);
    clearRequests();

    // The first holder is already gone here, so nothing uses the store while it is reopened.
    reopen();
    UserMediaMetadataProvider again(store(), FirestoreService(cloud->db));
    runTask(again.init(uid));
    ASSERT_TRUE(spinUntil([&] {
        return serverDocument("m2").value("lastPosition").toInt() == 3000;
    })) << "the change left unsaved was not sent at the next start";
    // Leaves time for a wrongly sent m1 to reach the server; the single commit counted next is the
    // one for m2.
    spin(1s);
    EXPECT_EQ(commits(), 1);
    EXPECT_EQ(serverDocument("m1").value("lastPosition").toInt(), 5000)
        << "the fetched copy went back over the newer one";
    EXPECT_FALSE(again.getById("m2")->isDirty);
}

}  // namespace
