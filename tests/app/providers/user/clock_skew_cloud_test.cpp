// The delta fetches of the purchases and viewing-metadata holders on a device whose clock
// runs ten minutes ahead of the server's: devcloud's clock is set ten minutes back.

#include <gtest/gtest.h>

#include <memory>

#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "platform/firebase/field_value.h"
#include "tests/app/support/box_fixture.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/support/run_task.h"

using kv::firebase::FieldValue;
using kv::test::CloudClients;
using kv::test::runTask;

namespace {

// Runs two user-data holders against a cloud whose clock is moved back by 600000 ms. Each test
// starts a holder with init, which leaves a stamp in the meta box, then twice changes a document
// on the server and calls deltaSync. A change made now carries an updatedAt ten minutes behind
// this device, so a stamp taken from the device's clock would already lie past it and the change
// would be missed. The stored stamp is therefore checked after init and again after each delta
// fetch.
constexpr int kServerBehindMs = 10 * 60 * 1000;

// Each test gets its own fixture object, and SetUp signs up a new user for it under a unique
// address, so documents under users/uid start fresh.
class ClockSkew : public kv::test::BoxFixture {
protected:
    void SetUp() override {
        cloud = CloudClients::start(QStringLiteral("clockskew"));
        ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
        // The clock is moved before the user is created and before a holder fetches anything, so
        // later server times carry the offset.
        ASSERT_EQ(runTask(cloud->admin("POST", "/settings", {{"clockOffsetMs", -kServerBehindMs}}))
                      .status,
                  200);
        uid = runTask(cloud->auth->createUserWithEmailAndPassword(CloudClients::uniqueEmail("skew"),
                                                                  QStringLiteral("pass-123456")))
                  .uid;
    }

    // A change as the backend or another device makes it: "updatedAt" is the server's time.
    void serverChanges(const QString& path, QVariantMap data) {
        // The server fills this in when it applies the write, so the value comes from the shifted
        // clock. A QDateTime made here would carry the device's time instead.
        data.insert(QStringLiteral("updatedAt"), FieldValue::serverTimestamp());
        runTask(cloud->db->setDocument(path, std::move(data), true));
    }
    // The stored stamp, which must be the server's time: well behind this device's clock.
    void expectServerStamp(const QString& name) {
        // Reads the box through a service of its own, so what counts is the stamp that was stored,
        // not one the holder has in memory.
        BoxService boxes(store());
        const auto stored = runTask(
            boxes.get<QString>(QString::fromLatin1(BoxService::kMetaBox), name + "_lastSync"));
        ASSERT_TRUE(stored);
        const auto stamp = BoxService::parseStamp(*stored);
        ASSERT_TRUE(stamp) << stored->toStdString();
        // A stamp just taken from the server is about 600000 ms old here, one from the device
        // about 0. The limit of 300000 lies midway, so a slow run does not blur the two.
        EXPECT_GT(stamp->msecsTo(QDateTime::currentDateTime()), kServerBehindMs / 2)
            << stored->toStdString();
    }

    std::unique_ptr<CloudClients> cloud;
    QString uid;
};

TEST_F(ClockSkew, PurchasesDeltaFetchesSeeEveryChangeMadeAfterTheLastFetch) {
    ASSERT_EQ(runTask(cloud->completedPayment(uid, "movie-1")).status, 200);
    UserPurchasesProvider purchases(store(), FirestoreService(cloud->db));
    runTask(purchases.init(uid));  // empty box: the full fetch sets the stamp
    expectServerStamp(UserPurchasesProvider::stampName(uid));

    // The first change follows the full fetch's stamp, the second a delta fetch's.
    for (const double amount : {100.0, 250.0}) {
        SCOPED_TRACE(amount);
        serverChanges("users/" + uid + "/purchases/movie-1",
                      {{"itemId", "movie-1"},
                       {"itemType", "movie"},
                       {"amount", amount},
                       {"purchaseStatus", "complete"},
                       {"purchaseDate", QDateTime::currentDateTimeUtc()}});
        runTask(purchases.deltaSync(true));
        ASSERT_TRUE(purchases.purchaseFor("movie-1"));
        // The amount tells the rounds apart: if the second change were missed, the holder would
        // still show 100 instead of 250.
        EXPECT_EQ(purchases.purchaseFor("movie-1")->amount, amount);
        EXPECT_TRUE(purchases.hasPurchased("movie-1"));
        expectServerStamp(UserPurchasesProvider::stampName(uid));
    }
}

TEST_F(ClockSkew, ViewingMetadataDeltaFetchesSeeEveryChangeMadeAfterTheLastFetch) {
    UserMediaMetadataProvider metadata(store(), FirestoreService(cloud->db));
    runTask(metadata.init(uid));
    // The new user has no metadata documents at this point, so a fetch that finds nothing must
    // still leave a stamp in server time.
    expectServerStamp(UserMediaMetadataProvider::stampName(uid));

    for (const qint64 position : {1000, 7000}) {
        SCOPED_TRACE(position);
        // The first round creates m1 and the second changes it, so the delta fetch is tried on a
        // new document and on a known one.
        serverChanges("users/" + uid + "/media_metadata/m1", {{"itemType", "movie"},
                                                              {"lastPosition", position},
                                                              {"watchProgress", 0.1},
                                                              {"isDownloaded", false},
                                                              {"isWatchList", true},
                                                              {"isLiked", false}});
        runTask(metadata.deltaSync(true));
        ASSERT_TRUE(metadata.getById("m1"));
        EXPECT_EQ(metadata.getById("m1")->lastPosition, position);
        EXPECT_TRUE(metadata.isInWatchlist("m1"));
        expectServerStamp(UserMediaMetadataProvider::stampName(uid));
    }
}

}  // namespace
