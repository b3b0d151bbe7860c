// The user and purchases holders over real boxes in a temporary folder, against the
// Authentication emulator and devcloud's Firestore.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <memory>

#include "app/models/identity/identity_adapters.h"
#include "app/providers/user/user_media_metadata_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/providers/user/user_purchases_provider.h"
#include "platform/connectivity/fake_connectivity_monitor.h"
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

// Checks that the user and purchases holders keep three copies of a record in step: the one in
// memory, the one in the box on disk and the Firestore document. Each test seeds the server
// through the fixture, drives a holder through init, a sync or a change, and then looks at the
// copies separately. Much of the evidence is indirect: notifications counted by a signal spy,
// lines caught by a log capture, and the cloud's own request log, which has to be cleared just
// before the step being counted. Saves and re-reads run in the background, so a test spins the
// event loop until an expected effect shows, or for a fixed time when nothing may happen.
const QString kMetaBox = QString::fromLatin1(BoxService::kMetaBox);

// The item id and status decide what a test sees; the other fields are fixed so that two records
// differ only where the test says so. The amount is open because the save-delay test tells three
// versions of one item apart by it.
Purchases purchase(const QString& itemId, PurchaseStatus status, double amount = 150.0) {
    Purchases p;
    p.itemId = itemId;
    p.itemType = MediaItemType::movie;
    p.amount = amount;
    p.currency = QStringLiteral("KES");
    p.paymentMethod = QStringLiteral("M-PESA");
    p.purchaseStatus = status;
    p.purchaseDate = QDateTime::fromMSecsSinceEpoch(1'714'557'630'123, Qt::UTC);
    return p;
}

// The account made in SetUp is the signed-in user of every test here. Holders are built inside the
// tests, not in the fixture, so each test chooses when a holder starts and what the box and the
// server contain at that moment.
class UserHolders : public kv::test::BoxFixture {
protected:
    void SetUp() override {
        cloud = CloudClients::start(QStringLiteral("userholders"));
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can
        // dereference cloud without checking it.
        ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
        uid = signUp();
    }

    // Asks for a new address on each call, so one test can create a second account next to the
    // first. Creating an account also signs it in, which makes the returned uid the current user
    // of cloud->auth.
    QString signUp() {
        return runTask(cloud->auth->createUserWithEmailAndPassword(
                           CloudClients::uniqueEmail("holder"), QStringLiteral("pass-123456")))
            .uid;
    }
    FirestoreService firestore() const { return FirestoreService(cloud->db); }

    // users/{uid} as the sign-up flow leaves it, the server-owned fields set by the server.
    Users seedUserDocument() {
        // Two writes in a fixed order: the client merges the fields it may set, then the admin
        // endpoint adds role, isBanned and isActive. The returned record is the local one and is
        // not read back, so it does not reflect what the admin call set.
        Users user;
        user.uid = uid;
        user.email = QStringLiteral("ann@korvane.test");
        user.displayName = QStringLiteral("Ann");
        user.profileUrl = QStringLiteral("Profile_r2_c2.webp");
        user.createdAt = QDateTime::fromMSecsSinceEpoch(1'714'557'630'123, Qt::UTC);
        runTask(firestore().setDocument("users", user.toMergeMap(), uid));
        serverSetsUser(QJsonObject{{"role", "viewer"}, {"isBanned", false}, {"isActive", true}});
        return user;
    }
    // Returns void because gtest's ASSERT macros need that; seedUserDocument returns a value and
    // so could not assert the status itself. A failure here ends only this helper, not the calling
    // test.
    void serverSetsUser(const QJsonObject& fields) {
        ASSERT_EQ(runTask(cloud->admin("POST", "/users/" + uid, fields)).status, 200);
    }
    // Any status other than 200 gives an empty object, so a test can check with isEmpty() that a
    // document was not written.
    QJsonObject serverDocument(const QString& path) {
        const auto result = runTask(cloud->admin("GET", "/documents/" + path));
        return result.status == 200 ? result.json.value("data").toObject() : QJsonObject();
    }
    // Requests of this test's namespace whose path ends with `suffix` (and used `method`).
    int requests(const QString& suffix, const QString& method = QString()) {
        int count = 0;
        const auto result = runTask(cloud->admin("GET", "/requests"));
        for (const QJsonValue& entry : result.json.value("requests").toArray()) {
            // Matching the end of the path separates a collection from its documents: the suffix
            // "users/u/purchases" counts a list request, but not a request for
            // "users/u/purchases/c1".
            if (!entry["path"].toString().endsWith(suffix)) continue;
            if (!method.isEmpty() && entry["method"].toString() != method) continue;
            ++count;
        }
        return count;
    }
    // Saves reach the server as commit calls, so this is the number of writes since the last
    // clearRequests().
    int commits() { return requests(":commit"); }
    void clearRequests() { (void)runTask(cloud->admin("DELETE", "/requests")); }
    // Fails the next `count` requests to the document path (a trailing "*" for a prefix).
    void failNext(const QString& documentPath, int count = 1) {
        // The fault is matched against the full REST path, so the short document path used in the
        // tests is extended with the project and the default database.
        const QString path = "/v1/projects/" + cloud->env.projectId +
                             "/databases/(default)/documents/" + documentPath;
        const QJsonObject fault{{"path", path}, {"status", 500}, {"count", count}};
        ASSERT_EQ(runTask(cloud->admin("POST", "/faults", fault)).status, 200);
    }
    // The admin endpoint wraps a time as an object with a "timestamp" string. A field that is
    // missing or of another type ends in an invalid QDateTime, which the caller can test with
    // isValid().
    static QDateTime serverTime(const QJsonValue& value) {
        return QDateTime::fromString(value.toObject().value("timestamp").toString(),
                                     Qt::ISODateWithMs);
    }
    // Goes through formatStamp and the "_lastSync" key suffix so that the holder reads the stamp
    // as one of its own. The name passed in comes without the suffix.
    void writeStamp(const QString& name, const QDateTime& when) {
        BoxService boxes(store());
        runTask(boxes.put<QString>(kMetaBox, name + "_lastSync", BoxService::formatStamp(when)));
    }
    // An empty optional means no stamp is stored, which is how the tests recognise a fetch that
    // did not succeed.
    std::optional<QString> storedStamp(const QString& name) {
        BoxService boxes(store());
        return runTask(boxes.get<QString>(kMetaBox, name + "_lastSync"));
    }

    std::unique_ptr<CloudClients> cloud;
    QString uid;
};

// Runs three syncs against one provider: a new record, the same record again, and a document that
// cannot be read. The notification count shows whether a record was taken over: two when it was,
// one for the end of the sync alone.
TEST_F(UserHolders, SyncUserStoresOnlyAChangedRecordAndNotifiesOnceAtTheEnd) {
    const Users seeded = seedUserDocument();
    UserProvider provider(store(), firestore(), std::make_shared<kv::FakeConnectivityMonitor>(),
                          cloud->auth);
    QSignalSpy changed(&provider, &UserProvider::changed);

    const auto first = runTask(provider.syncUser(uid));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->displayName, "Ann");
    EXPECT_TRUE(UserProvider::sameUser(*provider.currentUser(), *first));
    EXPECT_EQ(changed.size(), 2);  // the new record, then the end of the sync
    // The raw bytes of the box file are compared after both later syncs, so a write that changed
    // the file would show even if the record read back the same.
    const QByteArray boxBefore = boxFileBytes(BoxService::kUserBox);

    changed.clear();
    const auto again = runTask(provider.syncUser(uid));
    ASSERT_TRUE(again);
    EXPECT_TRUE(UserProvider::sameUser(*again, *first));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(boxFileBytes(BoxService::kUserBox), boxBefore);

    // A document that no longer reads keeps the cached record, logged, still one notification.
    ASSERT_EQ(runTask(cloud->admin("PUT", "/documents/users/" + uid,
                                   {{"data", QJsonObject{{"email", "x@korvane.test"}}}}))
                  .status,
              200);
    // Opened only now, so the single error line counted below belongs to the third sync.
    kv::test::LogCapture log;
    changed.clear();
    const auto broken = runTask(provider.syncUser(uid));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->email, seeded.email);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(log.count(QString::fromUtf8("❌ UserProvider.syncUser error: ")), 1);
    EXPECT_EQ(boxFileBytes(BoxService::kUserBox), boxBefore);
}

// The cached record is made stale on purpose: it was synced while the role was "viewer", and the
// server then changes the role to "dj". A save that sent the whole cached record would put the old
// role back.
TEST_F(UserHolders, UpgradeToPremiumReachesTheBoxAndTheDocumentAndLeavesServerFields) {
    seedUserDocument();
    UserProvider provider(store(), firestore(), std::make_shared<kv::FakeConnectivityMonitor>(),
                          cloud->auth);
    ASSERT_TRUE(runTask(provider.syncUser(uid)));
    // The server promotes the user after the device cached the record as a viewer.
    serverSetsUser(QJsonObject{{"role", "dj"}});

    ASSERT_EQ(runTask(cloud->completedPayment(uid, "premium_sub_monthly")).status, 200);
    kv::test::LogCapture log;
    // The expiry is computed from the clock inside the call, so it is bracketed by the times
    // before and after. The 2'592'000 seconds are 30 days of 86'400 seconds each.
    const QDateTime before = QDateTime::currentDateTime();
    runTask(provider.upgradeToPremium());
    const QDateTime after = QDateTime::currentDateTime();

    // A copy, because the background save changes the provider's record while the checks below
    // still need the expiry as it was set.
    const Users upgraded = *provider.currentUser();
    EXPECT_TRUE(upgraded.isPremium);
    ASSERT_TRUE(upgraded.premiumExpiry);
    EXPECT_GE(*upgraded.premiumExpiry, before.addSecs(2'592'000));
    EXPECT_LE(*upgraded.premiumExpiry, after.addSecs(2'592'000));

    // The background save clears the dirty flag once the document has the record.
    ASSERT_TRUE(spinUntil([&] { return !provider.currentUser()->isDirty; }));
    EXPECT_FALSE(log.contains("Firestore save failed"));
    EXPECT_FALSE(log.contains("Error force syncing premium status"));

    const QJsonObject document = serverDocument("users/" + uid);
    EXPECT_EQ(document.value("isPremium"), QJsonValue(true));
    // The difference is taken as an absolute value and may be 1 ms, so rounding on the way to the
    // server and back passes in either direction. The box copy further down has to match exactly.
    EXPECT_LE(qAbs(serverTime(document.value("premiumExpiry")).msecsTo(*upgraded.premiumExpiry)),
              1);
    EXPECT_TRUE(serverTime(document.value("updatedAt")).isValid());
    EXPECT_EQ(document.value("role"), QJsonValue("dj"));

    // Reopening before the read makes the check rest on what was stored, not on the record the
    // provider holds in memory.
    reopen();
    BoxService boxes(store());
    const auto stored =
        runTask(boxes.get<Users>(BoxService::kUserBox, BoxService::kCurrentUserKey));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isPremium);
    EXPECT_EQ(stored->premiumExpiry, upgraded.premiumExpiry);
}

// The same call has two paths. With nothing cached it returns only after the document was read;
// with the uid already cached it returns the old record and leaves the newer one to a background
// read.
TEST_F(UserHolders, ResolveUserAnswersFromTheCacheOrWaitsForTheDocument) {
    seedUserDocument();
    UserProvider fresh(store(), firestore(), std::make_shared<kv::FakeConnectivityMonitor>(),
                       cloud->auth);
    const auto waited = runTask(fresh.resolveUser(uid));
    ASSERT_TRUE(waited);
    EXPECT_EQ(waited->displayName, "Ann");

    // Known uid: the cached record at once, the re-read catches up in the background.
    QVariantMap rename{{"displayName", "Ann B"}};
    // A merge of one field: the other fields of the document stay, so the re-read still finds a
    // complete record.
    runTask(firestore().setDocument("users", rename, uid));
    const auto cached = runTask(fresh.resolveUser(uid));
    ASSERT_TRUE(cached);
    // The server already says "Ann B". Getting "Ann" shows that the call did not wait for the
    // document.
    EXPECT_EQ(cached->displayName, "Ann");
    EXPECT_TRUE(spinUntil([&] { return fresh.currentUser()->displayName == "Ann B"; }));
}

// Covers init's ownership check first and the reconnect afterwards, on one provider that is
// initialised twice.
TEST_F(UserHolders, InitDropsAnotherAccountsRecordAndReReadsWhenTheNetworkReturns) {
    const Users seeded = seedUserDocument();
    BoxService boxes(store());
    Users stranger = seeded;
    stranger.uid = QStringLiteral("someone-else");
    // The box has a single key for the current user, so a record left by another account sits
    // exactly where this account's record would be. Only the uid inside it tells them apart.
    runTask(boxes.put<Users>(BoxService::kUserBox, BoxService::kCurrentUserKey, stranger));

    auto monitor = std::make_shared<kv::FakeConnectivityMonitor>();
    UserProvider provider(store(), firestore(), monitor, cloud->auth);
    runTask(provider.init());
    EXPECT_FALSE(provider.currentUser());
    // Clearing the record in memory is not enough: left in the box, it would be found again at the
    // next start.
    EXPECT_FALSE(runTask(boxes.get<Users>(BoxService::kUserBox, BoxService::kCurrentUserKey)));

    runTask(boxes.put<Users>(BoxService::kUserBox, BoxService::kCurrentUserKey, seeded));
    runTask(provider.init());
    ASSERT_TRUE(provider.currentUser());
    EXPECT_EQ(provider.currentUser()->displayName, "Ann");

    // Changed on the server behind the provider's back, so the name "Back" can reach it only
    // through a new read of the document.
    runTask(firestore().setDocument("users", QVariantMap{{"displayName", "Back"}}, uid));
    kv::test::LogCapture log;
    monitor->setConnectivity({kv::ConnectionKind::none});
    // Time for a wrongly started sync to show itself; going offline must neither log a sync nor
    // change the record.
    spin(300ms);
    EXPECT_FALSE(log.contains("Back Online"));
    EXPECT_EQ(provider.currentUser()->displayName, "Ann");

    monitor->setConnectivity({kv::ConnectionKind::other});
    // Checked without spinning first, so the line has to be logged while setConnectivity runs. The
    // count is exactly one although init ran twice; a second live subscription would show up as
    // two lines.
    EXPECT_EQ(log.count(QString::fromUtf8("🌐 Back Online: Silent Syncing...")), 1);
    EXPECT_TRUE(spinUntil([&] { return provider.currentUser()->displayName == "Back"; }));

    provider.dispose();
    monitor->setConnectivity({kv::ConnectionKind::wifi});
    EXPECT_EQ(log.count("Back Online"), 1);
}

TEST_F(UserHolders, PurchaseSavesWaitForTheLastChangeOfEachItem) {
    // The payment has to be on the server first, because the purchase saved below is a complete
    // one.
    ASSERT_EQ(runTask(cloud->completedPayment(uid, "c1")).status, 200);
    UserPurchasesProvider purchases(store(), firestore());
    runTask(purchases.init(uid));
    // Requests made by init are dropped here, so the commits counted below come from the three
    // changes.
    clearRequests();

    // Three changes of one item 0.5 s apart, inside one 2-s pause: only the last is written.
    for (double amount : {100.0, 200.0, 300.0}) {
        // Each change restarts the item's pause. With changes at about 0, 0.5 and 1 s, saves due
        // at 2 and 2.5 s are dropped and one goes out at about 3 s, carrying the amount 300.
        runTask(purchases.addOrUpdatePurchase(purchase("c1", PurchaseStatus::complete, amount)));
        spin(500ms);
    }
    ASSERT_TRUE(spinUntil([&] { return commits() >= 1; }));
    spin(1500ms);  // past every earlier item's pause
    EXPECT_EQ(commits(), 1);
    const QJsonObject saved = serverDocument("users/" + uid + "/purchases/c1");
    EXPECT_EQ(saved.value("amount").toDouble(), 300.0);
    EXPECT_EQ(saved.value("itemId"), QJsonValue("c1"));
    EXPECT_TRUE(spinUntil([&] { return !purchases.purchaseFor("c1")->isDirty; }));
    reopen();
    BoxService boxes(store());
    // The cleared flag must be in the box as well, since a record still marked dirty on disk would
    // count as unsaved after a restart.
    EXPECT_FALSE(runTask(boxes.get<Purchases>(BoxService::kPurchasesBox, "c1"))->isDirty);

    // Two items: two writes.
    UserPurchasesProvider again(store(), firestore());
    // Shortens the 2-second pause to keep the second half quick; the rule under test does not
    // depend on its length.
    again.setSaveDelay(300ms);
    runTask(again.init(uid));
    clearRequests();
    runTask(again.addOrUpdatePurchase(purchase("m1", PurchaseStatus::pending)));
    runTask(again.addOrUpdatePurchase(purchase("m2", PurchaseStatus::pending)));
    ASSERT_TRUE(spinUntil([&] { return commits() >= 2; }));
    // More than twice the 300 ms pause, so a surplus third write would have been sent by now.
    spin(800ms);
    EXPECT_EQ(commits(), 2);
}

// Each case prepares the box and the stamp by hand, starts a new holder and counts two kinds of
// request: a GET of the collection is a full fetch, a ":runQuery" is a delta fetch.
TEST_F(UserHolders, PurchasesInitFetchesByTheAgeOfTheStamp) {
    const QString stamp = UserPurchasesProvider::stampName(uid);
    const QString list = "users/" + uid + "/purchases";
    struct Case {
        const char* name;
        bool boxHasRecords;
        // Without a value no stamp is written, as on a device that has not fetched yet.
        std::optional<int> stampMinutesAgo;
        int fullFetches;
        int deltaFetches;
    };
    const Case cases[] = {
        {"empty box: full fetch, fresh stamp, no delta", false, std::nullopt, 1, 0},
        {"stamp 59 min old: nothing", true, 59, 0, 0},
        {"stamp 60 min old: silent delta", true, 60, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxService boxes(store());
        runTask(boxes.clearBox<Purchases>(BoxService::kPurchasesBox));
        // Marks the box as belonging to this account, so that the outcome depends only on the
        // records and the stamp.
        runTask(boxes.put<QString>(kMetaBox, "user_purchases_owner", uid));
        // The cases share one store, and the stamp of an earlier case would otherwise carry over
        // into the next.
        runTask(boxes.deleteKey<QString>(kMetaBox, stamp + "_lastSync"));
        if (c.boxHasRecords) {
            runTask(boxes.put<Purchases>(BoxService::kPurchasesBox, "x",
                                         purchase("x", PurchaseStatus::complete)));
        }
        if (c.stampMinutesAgo) {
            // For 60 minutes the stamp lies 3600 s back, and the time until init reads it only
            // adds to that, so the limit is reached for certain. The 59-minute case has a full
            // minute to spare on the other side.
            writeStamp(stamp, QDateTime::currentDateTime().addSecs(-60 * *c.stampMinutesAgo));
        }
        clearRequests();

        UserPurchasesProvider purchases(store(), firestore());
        QSignalSpy changed(&purchases, &UserPurchasesProvider::changed);
        runTask(purchases.init(uid));
        EXPECT_GE(changed.size(), 1);
        // The delta fetch runs in the background after init returns, so an expected one is waited
        // for.
        if (c.deltaFetches > 0) {
            EXPECT_TRUE(spinUntil([&] { return requests(":runQuery") >= c.deltaFetches; }));
        } else {
            spin(500ms);  // room for a delta fetch that must not come
        }
        EXPECT_EQ(requests(list, "GET"), c.fullFetches);
        EXPECT_EQ(requests(":runQuery"), c.deltaFetches);
        if (!c.stampMinutesAgo) {
            // A successful full fetch must leave a stamp, or the next start would have no age to
            // judge by.
            EXPECT_TRUE(storedStamp(stamp));
        }
    }
}

// Three documents cover the ways a record is read: one with its own "itemId" field, one identified
// by its document id, and one that lacks a required field and must not spoil the others.
TEST_F(UserHolders, FullFetchSkipsAnUnreadableDocumentAndReadsItemIds) {
    const QString path = "users/" + uid + "/purchases";
    for (const QString item : {"doc-a", "b", "bad"})
        ASSERT_EQ(runTask(cloud->completedPayment(uid, item)).status, 200);
    QVariantMap withField = purchase("ignored", PurchaseStatus::complete).toMap();
    // Differs from the document id "doc-a" on purpose, so the lookup of "movie-7" can succeed only
    // if the field wins over the id.
    withField.insert("itemId", "movie-7");
    runTask(firestore().setDocument(path, withField, "doc-a"));
    runTask(firestore().setDocument(path, purchase("b", PurchaseStatus::complete).toMap(), "b"));
    QVariantMap broken = purchase("bad", PurchaseStatus::complete).toMap();
    // Without an amount the record cannot be read; the payment and the other fields are in place,
    // so this is the only reason to skip it.
    broken.remove("amount");
    runTask(firestore().setDocument(path, broken, "bad"));

    // Failed reads (the full fetch, then the delta fetch init starts) leave no stamp; the
    // full fetch still notifies.
    failNext("users/" + uid + "*", 2);
    UserPurchasesProvider purchases(store(), firestore());
    QSignalSpy changed(&purchases, &UserPurchasesProvider::changed);
    runTask(purchases.init(uid));
    EXPECT_GE(changed.size(), 1);
    // A request that was made to fail still appears in the request log, which is how the test
    // knows the delta fetch has been tried.
    ASSERT_TRUE(spinUntil([&] { return requests(":runQuery") == 1; }));
    spin(200ms);
    EXPECT_TRUE(purchases.purchases().isEmpty());
    EXPECT_FALSE(storedStamp(UserPurchasesProvider::stampName(uid)));

    kv::test::LogCapture log;
    // Both faults have been used up by init, so this fetch reaches the documents.
    runTask(purchases.syncFromFirestore());
    EXPECT_TRUE(purchases.hasPurchased("movie-7"));  // by "itemId"
    EXPECT_TRUE(purchases.hasPurchased("b"));        // by the document id
    EXPECT_FALSE(purchases.purchaseFor("bad"));
    EXPECT_TRUE(log.contains("bad"));
    const auto stamp = storedStamp(UserPurchasesProvider::stampName(uid));
    // One unreadable document does not count as a failed fetch: the stamp is set all the same.
    ASSERT_TRUE(stamp);

    failNext("users/" + uid + ":runQuery");
    runTask(purchases.deltaSync(true));
    // The old stamp has to survive a failed delta. If it moved forward, the next delta would start
    // too late and miss the changes this one did not get.
    EXPECT_EQ(storedStamp(UserPurchasesProvider::stampName(uid)), stamp);
}

// Runs without init, so the holder contains just the four records added here, one for each status.
TEST_F(UserHolders, HasPurchasedOnlyForACompletedRecord) {
    UserPurchasesProvider purchases(store(), firestore());
    for (auto [id, status] :
         {std::pair{"p", PurchaseStatus::pending}, std::pair{"c", PurchaseStatus::complete},
          std::pair{"f", PurchaseStatus::failed}, std::pair{"r", PurchaseStatus::refunded}}) {
        runTask(purchases.addOrUpdatePurchase(purchase(id, status)));
    }
    struct Case {
        const char* itemId;
        bool purchased;
    };
    // The last case asks for an id that was never added: an unknown item answers false, the same
    // as an unfinished purchase.
    for (const Case& c : {Case{"p", false}, Case{"c", true}, Case{"f", false}, Case{"r", false},
                          Case{"none", false}}) {
        SCOPED_TRACE(c.itemId);
        EXPECT_EQ(purchases.hasPurchased(c.itemId), c.purchased);
    }
    ASSERT_EQ(purchases.completedPurchases().size(), 1);
    EXPECT_EQ(purchases.completedPurchases().first().itemId, "c");
}

// Both holders are reused for the second account, as in an app that keeps running across a logout.
// The first account's data must vanish from memory and box, and its pending saves must not go out
// under either account.
TEST_F(UserHolders, ASwitchOfUserLeavesNothingOfTheFirst) {
    UserPurchasesProvider purchases(store(), firestore());
    UserMediaMetadataProvider metadata(store(), firestore());
    // One second keeps the saves pending at the switch, while the 2-second wait further down is
    // long enough for them to fire if they were not cancelled.
    purchases.setSaveDelay(1s);
    metadata.setSaveDelay(1s);
    runTask(purchases.init(uid));
    runTask(metadata.init(uid));
    runTask(purchases.addOrUpdatePurchase(purchase("c1", PurchaseStatus::complete)));
    runTask(metadata.updatePlaybackPosition(MediaItemType::movie, "m1", 1000, 10000));
    ASSERT_TRUE(purchases.hasPurchased("c1"));

    // Logout without clearAll, then another account on the same device, saves still pending.
    const QString first = uid;
    runTask(cloud->auth->signOut());
    const QString second = signUp();
    // Placed after the sign-up, so the commit count covers what happens from the switch onwards.
    // It is not cleared again, so the last check still includes this part.
    clearRequests();
    runTask(purchases.init(second));
    runTask(metadata.init(second));
    EXPECT_FALSE(purchases.hasPurchased("c1"));
    EXPECT_TRUE(purchases.purchases().isEmpty());
    EXPECT_FALSE(metadata.contains("m1"));

    spin(2s);
    EXPECT_EQ(commits(), 0);
    reopen();
    BoxService boxes(store());
    EXPECT_TRUE(runTask(boxes.getAll<Purchases>(BoxService::kPurchasesBox)).isEmpty());
    EXPECT_TRUE(runTask(boxes.getAll<MediaMetadata>(BoxService::kMediaMetadataBox)).isEmpty());
    EXPECT_TRUE(serverDocument("users/" + first + "/purchases/c1").isEmpty());

    // clearAll cancels a pending save too (a logout sends them first).
    UserPurchasesProvider next(store(), firestore());
    next.setSaveDelay(300ms);
    runTask(next.init(second));
    runTask(next.addOrUpdatePurchase(purchase("c2", PurchaseStatus::complete)));
    runTask(next.clearAll());
    // Well past the 300 ms pause, so a save that outlived clearAll would have been sent.
    spin(1s);
    EXPECT_EQ(commits(), 0);
}

}  // namespace
