// Push-triggered re-syncs (against recorders and devcloud's library) and the batch upload
// of dirty user records (against the Authentication emulator and devcloud's Firestore).

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QJsonArray>
#include <map>
#include <memory>

#include "app/services/sync_manager.h"
#include "platform/firebase/auth/authentication.h"
#include "platform/firebase/firestore/firestore.h"
#include "platform/firebase/messaging/push_messaging.h"
#include "tests/app/support/sample_records.h"
#include "tests/app/sync/sync_fixture.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"

using kv::firebase::PushAuthorization;
using kv::firebase::PushMessaging;
using kv::firebase::RemoteMessage;
using kv::firebase::Subscription;
using kv::test::runTask;

namespace {

using Data = QMap<QString, QString>;

// Checks how push messages turn into syncs and how dirty user records are uploaded in batches. In
// the push tests, handleTier0 gets a message directly or initTier0 subscribes to a fake messaging
// plugin, and recording targets show which sync was asked for. In the upload tests, records are
// put into the local boxes, performTier2Sync runs, and the test reads back both the server's
// documents and the dirty flags. Both fixtures use the process-wide plugin registry, so they empty
// it after each test, and plugins must be provided before the call that needs them.
RemoteMessage message(const Data& data) {
    return RemoteMessage{QStringLiteral("m"), data};
}

// Stands in for the media and the purchase sync. It finishes at once and keeps the force flag of
// each call, so the list length is also the number of calls.
struct RecordingDelta : DeltaSyncTarget {
    QList<bool> forced;
    QCoro::Task<> deltaSync(bool force, bool /*silent*/) override {
        forced.append(force);
        co_return;
    }
};

// Records which uid was asked for and answers with no user.
struct RecordingUser : UserSyncTarget {
    QStringList synced;
    QCoro::Task<std::optional<Users>> syncUser(QString uid) override {
        synced.append(uid);
        co_return std::nullopt;
    }
};

// Delivers the messages a test hands it to whoever still holds a subscription.
class FakePush : public PushMessaging {
public:
    using Listeners = std::map<int, MessageCallback>;

    // Grants at once; the counter shows how often the user would have been asked.
    QCoro::Task<PushAuthorization> requestPermission() override {
        ++permissionRequests;
        co_return PushAuthorization::authorized;
    }
    // The context object is ignored. Here the subscription alone decides how long a listener
    // stays.
    Subscription onMessage(QObject*, MessageCallback callback) override {
        return listen(running, std::move(callback));
    }
    Subscription onMessageOpenedApp(QObject*, MessageCallback callback) override {
        return listen(opened, std::move(callback));
    }
    // Works on a copy, because a callback may add or remove listeners and would disturb the
    // iteration. Callbacks run synchronously, so whatever a handler does before its first
    // suspension has happened when this returns.
    static void deliver(const std::shared_ptr<Listeners>& stream, const RemoteMessage& m) {
        const Listeners copy = *stream;
        for (const auto& [id, callback] : copy) callback(m);
    }

    int permissionRequests = 0;
    // Shared, so that a subscription can watch the map through a weak pointer without keeping it
    // alive.
    std::shared_ptr<Listeners> running = std::make_shared<Listeners>();
    std::shared_ptr<Listeners> opened = std::make_shared<Listeners>();

private:
    // Ids come from one counter for both streams and are never reused, so ending a subscription
    // cannot remove somebody else's listener.
    Subscription listen(const std::shared_ptr<Listeners>& stream, MessageCallback callback) {
        const int id = nextId_++;
        stream->emplace(id, std::move(callback));
        return Subscription([weak = std::weak_ptr<Listeners>(stream), id] {
            // The map may be gone before the subscription ends; the weak pointer then turns the
            // removal into nothing.
            if (const auto alive = weak.lock()) alive->erase(id);
        });
    }
    int nextId_ = 0;
};

// Adds recording targets to the library fixture, so one message can be checked against the media,
// purchase, user and library syncs.
class PushSync : public kv::test::SyncFixture {
protected:
    // The registry outlives the test, so a push plugin left in it would reach the next one.
    void TearDown() override { kv::PluginRegistry::instance().reset(); }

    void handle(const Data& data) {
        runTask(manager->handleTier0(message(data), receiver, media, purchases, user));
        kv::test::spin(std::chrono::milliseconds(50));  // queued events
    }

    RecordingDelta media;
    RecordingDelta purchases;
    RecordingUser user;
};

TEST_F(PushSync, TheTypeNamesTheResyncAndOnlyTheSignedInUsersMessagesCount) {
    // A message, who is signed in (nullopt for nobody), and the exact calls and log lines expected
    // from it.
    struct Case {
        const char* name;
        Data data;
        std::optional<QString> signedIn;
        int mediaSyncs;
        int purchaseSyncs;
        QStringList userSyncs;
        QStringList logs;
    };
    const QString u1 = QStringLiteral("u1");
    // Watchlist, metadata and like messages go to the media target, purchases to the purchase
    // target and premium to the user sync, which needs a signed-in uid. A message with a uid
    // counts only if that user is signed in; otherwise it is dropped before the first log line.
    // The trigger line ends with the section, so without one it ends in a space.
    const QList<Case> cases{
        {"watchlist",
         {{"type", "WATCHLIST_SYNC"}},
         u1,
         1,
         0,
         {},
         {"⚡ Tier 0 Sync Triggered: WATCHLIST_SYNC "}},
        {"metadata for the signed-in user",
         {{"type", "METADATA_SYNC"}, {"uid", "u1"}},
         u1,
         1,
         0,
         {},
         {"⚡ Tier 0 Sync Triggered: METADATA_SYNC "}},
        {"like without uid, nobody signed in",
         {{"type", "LIKE_SYNC"}},
         std::nullopt,
         1,
         0,
         {},
         {"⚡ Tier 0 Sync Triggered: LIKE_SYNC "}},
        {"purchase without uid",
         {{"type", "PURCHASE_SYNC"}},
         u1,
         0,
         1,
         {},
         {"⚡ Tier 0 Sync Triggered: PURCHASE_SYNC "}},
        {"purchase for another user", {{"type", "PURCHASE_SYNC"}, {"uid", "u2"}}, u1, 0, 0, {}, {}},
        {"a uid while nobody is signed in",
         {{"type", "PURCHASE_SYNC"}, {"uid", "u1"}},
         std::nullopt,
         0,
         0,
         {},
         {}},
        {"premium",
         {{"type", "PREMIUM_SYNC"}},
         u1,
         0,
         0,
         {"u1"},
         {"⚡ Tier 0 Sync Triggered: PREMIUM_SYNC "}},
        {"premium, nobody signed in",
         {{"type", "PREMIUM_SYNC"}},
         std::nullopt,
         0,
         0,
         {},
         {"⚡ Tier 0 Sync Triggered: PREMIUM_SYNC "}},
        {"types are case-sensitive",
         {{"type", "purchase_sync"}},
         u1,
         0,
         0,
         {},
         {"⚡ Tier 0 Sync Triggered: purchase_sync ", "⚠️ Tier 0: Unknown type purchase_sync"}},
        {"unknown type with a section",
         {{"type", "REFRESH"}, {"section", "movies"}},
         u1,
         0,
         0,
         {},
         {"⚡ Tier 0 Sync Triggered: REFRESH movies", "⚠️ Tier 0: Unknown type REFRESH"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        media.forced.clear();
        purchases.forced.clear();
        user.synced.clear();
        // Installed anew for each case, because the lambda refers to the current one.
        manager->setSignedInUid([&c] { return c.signedIn; });
        kv::test::LogCapture logs;
        handle(c.data);
        // Every delta sync is forced (counted: Qt 6.4 compares empty bool lists unsafely).
        EXPECT_EQ(media.forced.size(), c.mediaSyncs);
        EXPECT_EQ(media.forced.count(true), c.mediaSyncs);
        EXPECT_EQ(purchases.forced.size(), c.purchaseSyncs);
        // Size and count of true agree, so no call came in unforced.
        EXPECT_EQ(purchases.forced.count(true), c.purchaseSyncs);
        EXPECT_EQ(user.synced, c.userSyncs);
        // Compares the complete log, so a dropped message must leave no line at all.
        EXPECT_EQ(logs.lines(), c.logs);
    }
    // The empty prefix matches any path below the library.
    EXPECT_EQ(requestCount(QString()), 0);  // none of them touched the library
}

TEST_F(PushSync, LibrarySyncRunsTheNamedSectionEvenWhenItIsUpToDate) {
    seed(2, 2, 1);
    // Brings the sections up to date, so the download further down can only come from the section
    // named in the message.
    sync();
    events.clear();
    clearRequests();
    kv::test::LogCapture logs;
    handle({{"type", "LIBRARY_SYNC"}, {"section", "series"}});
    EXPECT_TRUE(
        logs.lines().contains(QStringLiteral("⚡ Tier 0 Sync Triggered: LIBRARY_SYNC series")));
    // Same effect as a forced sync: the named section and the closing "all", with no other section
    // reported.
    EXPECT_EQ(events, (QStringList{"series", "all"}));
    EXPECT_EQ(requestCount("series.json.gz"), 1);
    EXPECT_EQ(requestCount("movies.json.gz") + requestCount("collections.json.gz"), 0);

    // Without a section: a normal run, which finds nothing newer.
    events.clear();
    clearRequests();
    logs.clear();
    handle({{"type", "LIBRARY_SYNC"}});
    EXPECT_TRUE(logs.lines().contains(QStringLiteral("⚡ Tier 0 Sync Triggered: LIBRARY_SYNC ")));
    // The unnamed run visits the three sections and reports them, although the counts below show
    // no download for series or movies.
    EXPECT_EQ(events, (QStringList{"movies", "series", "collections", "all"}));
    EXPECT_EQ(requestCount("version.json"), 1);
    EXPECT_EQ(requestCount("series.json.gz") + requestCount("movies.json.gz"), 0);
}

TEST_F(PushSync, InitTier0FailsWithoutPushMessaging) {
    // Makes sure that no messaging plugin is registered when initTier0 looks for one.
    kv::PluginRegistry::instance().reset();
    EXPECT_EQ(kv::test::errorOf(manager->initTier0(receiver, media, purchases, user)),
              "MissingPluginException(No implementation found for Firebase Messaging on this "
              "platform)");
}

TEST_F(PushSync, InitTier0KeepsListeningToBothStreams) {
    auto push = std::make_shared<FakePush>();
    // Must happen before initTier0, which takes the plugin from the registry and fails without it.
    kv::PluginRegistry::instance().provide<PushMessaging>(push);
    manager->setSignedInUid([] { return std::optional<QString>(QStringLiteral("u1")); });
    runTask(manager->initTier0(receiver, media, purchases, user));
    EXPECT_EQ(push->permissionRequests, 1);

    FakePush::deliver(push->running, message({{"type", "PURCHASE_SYNC"}}));
    FakePush::deliver(push->opened, message({{"type", "WATCHLIST_SYNC"}}));
    // Meant for another user. If it got through, purchases would hold two entries in the check
    // below.
    FakePush::deliver(push->running, message({{"type", "PURCHASE_SYNC"}, {"uid", "u2"}}));
    FakePush::deliver(push->opened, message({{"type", "PREMIUM_SYNC"}}));
    // The premium message was delivered last, so its sync is the one to wait for.
    ASSERT_TRUE(kv::test::spinUntil([&] { return user.synced.size() == 1; }));
    // One entry each: the first running message reached purchases and the first opened one reached
    // media, so both streams are connected.
    EXPECT_EQ(purchases.forced, QList<bool>{true});
    EXPECT_EQ(media.forced, QList<bool>{true});
    EXPECT_EQ(user.synced, QStringList{"u1"});
}

// A delta target whose fetch waits, as a real one waits for the network. Its counters
// outlive it, so the test can read them after deleting it mid-fetch.
struct SlowDelta : DeltaSyncTarget {
    // Tests copy this pointer before deleting the target and read the count through their copy.
    std::shared_ptr<int> started = std::make_shared<int>(0);
    std::shared_ptr<int> finished = std::make_shared<int>(0);
    QCoro::Task<> deltaSync(bool /*force*/, bool /*silent*/) override {
        // Local copies live in the coroutine frame, which survives the target. After the sleep,
        // reading a member would touch freed memory.
        const auto startedCount = started;
        const auto finishedCount = finished;
        // Counted before the first suspension, so a caller sees the start as soon as the call
        // returns.
        ++*startedCount;
        // Long enough for the test to delete the target while the fetch is still waiting.
        co_await QCoro::sleepFor(std::chrono::milliseconds(200));
        ++*finishedCount;  // never a member: the holder may be gone by now
    }
};

TEST_F(PushSync, AHolderDeletedWhileAMessageWaitsIsNotCalledAgain) {
    using namespace std::chrono_literals;
    auto push = std::make_shared<FakePush>();
    kv::PluginRegistry::instance().provide<PushMessaging>(push);
    manager->setSignedInUid([] { return std::optional<QString>(QStringLiteral("u1")); });

    // Straight through handleTier0: the holder goes while its fetch runs.
    auto direct = std::make_unique<SlowDelta>();
    // Copied now, because the target that holds the counters is deleted below.
    const auto directStarted = direct->started;
    const auto directFinished = direct->finished;
    auto handling = manager->handleTier0(message({{"type", "WATCHLIST_SYNC"}}), receiver, *direct,
                                         purchases, user);
    // The handler has run up to the sleep inside deltaSync, so the fetch is under way when its
    // target goes.
    ASSERT_EQ(*directStarted, 1);
    direct.reset();
    runTask(std::move(handling));
    // The started fetch still completes, and the handler ends without an error.
    EXPECT_EQ(*directFinished, 1);

    // Through the listeners: a message after the holder is gone skips it, the others still
    // reach theirs.
    auto media = std::make_unique<SlowDelta>();
    const auto started = media->started;
    const auto finished = media->finished;
    // The listeners outlive this call, and with it the target passed here, which is deleted
    // further down.
    runTask(manager->initTier0(receiver, *media, purchases, user));
    FakePush::deliver(push->running, message({{"type", "METADATA_SYNC"}}));
    // Delivery is synchronous, so no waiting is needed before this check.
    ASSERT_EQ(*started, 1);
    media.reset();
    ASSERT_TRUE(kv::test::spinUntil([&] { return *finished == 1; }));
    // A like message would start a media sync, but that target no longer exists, so the count must
    // stay at 1.
    FakePush::deliver(push->opened, message({{"type", "LIKE_SYNC"}}));
    FakePush::deliver(push->running, message({{"type", "PURCHASE_SYNC"}}));
    ASSERT_TRUE(kv::test::spinUntil([&] { return purchases.forced.size() == 1; }));
    // Longer than the 200 ms sleep, so a fetch started by mistake would have had time to show in
    // both counters.
    kv::test::spin(300ms);
    EXPECT_EQ(*started, 1);
    EXPECT_EQ(*finished, 1);
}

// --- batch upload ---

const QString kMetadataBox = QString::fromLatin1(BoxService::kMediaMetadataBox);
const QString kPurchasesBox = QString::fromLatin1(BoxService::kPurchasesBox);

// Gives each test a new account, its own local store and a manager that uploads to devcloud.
// Helpers write records into the boxes on one side and read the server's documents on the other.
class BatchUpload : public kv::test::BoxFixture {
protected:
    void SetUp() override {
        cloud = kv::test::CloudClients::start(QStringLiteral("tier2"));
        // Without a cloud the set-up stops here, before the pointer is used.
        ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
        auto& registry = kv::PluginRegistry::instance();
        // Starts from an empty registry, so the clients provided next are the ones the upload
        // finds.
        registry.reset();
        registry.provide<kv::firebase::Authentication>(cloud->auth);
        registry.provide<kv::firebase::Firestore>(cloud->db);
        // A new address for each test gives a new uid, and with it a user path that holds no
        // documents from earlier tests.
        uid = runTask(cloud->auth->createUserWithEmailAndPassword(
                          kv::test::CloudClients::uniqueEmail(QStringLiteral("tier2")),
                          QStringLiteral("tier2-pass-1")))
                  .uid;
        // The purchases the uploads send are complete: the backend has their payments.
        for (const QString item : {"p1", "p2"})
            ASSERT_EQ(runTask(cloud->completedPayment(uid, item)).status, 200);
        // Comes last, when the clients are registered.
        makeManager();
    }
    void TearDown() override { kv::PluginRegistry::instance().reset(); }

    // Hands over whatever store() returns at that moment, so a test that reopens the store calls
    // this again afterwards.
    void makeManager() {
        manager = std::make_unique<SyncManager>(
            store(), QUrl(cloud->base.toString() + QStringLiteral("/file/korvane-public")));
    }

    // The upload compares this cached user with the signed-in account, so the id decides whether
    // anything is sent: the test's uid allows it, another one blocks it.
    void cacheUser(const QString& id) {
        Users user = kv::test::sampleUser();
        user.uid = id;
        put<Users>(QString::fromLatin1(BoxService::kUserBox),
                   QString::fromLatin1(BoxService::kCurrentUserKey), user);
    }
    // Removes just the cached user. The Authentication client stays signed in, so the effect seen
    // by a test comes from the box.
    void signOut() {
        BoxService boxes(store());
        runTask(boxes.deleteKey<Users>(QString::fromLatin1(BoxService::kUserBox),
                                       QString::fromLatin1(BoxService::kCurrentUserKey)));
    }
    // Both the dirty flag and the position are set here, since the position is what tells two
    // states of one record apart.
    static MediaMetadata metadata(const QString& id, bool dirty, qint64 position = 1000) {
        MediaMetadata record = kv::test::sampleMetadata(id);
        record.isDirty = dirty;
        record.lastPosition = position;
        return record;
    }
    static Purchases purchase(const QString& id, bool dirty) {
        Purchases record = kv::test::samplePurchase(id);
        record.isDirty = dirty;
        return record;
    }
    void putMetadata(const MediaMetadata& record) { put(kMetadataBox, record.id, record); }
    // Purchases are keyed by itemId and metadata by id; the readers below look them up by the same
    // keys.
    void putPurchase(const Purchases& record) { put(kPurchasesBox, record.itemId, record); }
    template <typename T>
    void put(const QString& box, const QString& key, const T& value) {
        BoxService boxes(store());
        runTask(boxes.put<T>(box, key, value));
    }
    template <typename T>
    T stored(const QString& box, const QString& key) {
        BoxService boxes(store());
        const std::optional<T> value = runTask(boxes.get<T>(box, key));
        EXPECT_TRUE(value) << key.toStdString();
        // A missing record has already failed the test above. The default value merely lets the
        // remaining checks run.
        return value.value_or(T{});
    }
    bool dirtyMetadata(const QString& id) {
        return stored<MediaMetadata>(kMetadataBox, id).isDirty;
    }
    bool dirtyPurchase(const QString& id) { return stored<Purchases>(kPurchasesBox, id).isDirty; }

    // The document's fields as devcloud holds them; nullopt when there is none.
    std::optional<QJsonObject> server(const QString& collection, const QString& id) {
        // The id is encoded, so s1:sea1:e1 becomes s1%3Asea1%3Ae1. The three values go into one
        // arg() call because it replaces its placeholders in a single pass; a chained call could
        // take the %3 of an encoded colon for a placeholder.
        const auto result = runTask(cloud->admin(
            QByteArrayLiteral("GET"),
            QStringLiteral("/documents/users/%1/%2/%3")
                .arg(uid, collection, QString::fromLatin1(QUrl::toPercentEncoding(id)))));
        // Any other status counts as no document, so a failing admin call looks the same as a
        // missing one.
        if (result.status != 200) return std::nullopt;
        return result.json.value(QStringLiteral("data")).toObject();
    }
    int commits() {
        const auto result =
            runTask(cloud->admin(QByteArrayLiteral("GET"), QStringLiteral("/requests?path=/v1/")));
        int count = 0;
        // Firestore writes are POSTs to a path ending in ":commit", so counting these leaves out
        // reads and sign-in traffic.
        for (const QJsonValue& entry : result.json.value(QStringLiteral("requests")).toArray())
            if (entry[QStringLiteral("path")].toString().endsWith(u":commit")) ++count;
        return count;
    }
    void clearRequests() { (void)runTask(cloud->admin(QByteArrayLiteral("DELETE"), "/requests")); }

    std::unique_ptr<kv::test::CloudClients> cloud;
    QString uid;
    std::unique_ptr<SyncManager> manager;
};

TEST_F(BatchUpload, WithoutTheSignedInUserInUserBoxNothingIsWritten) {
    putMetadata(metadata("m1", true));
    putPurchase(purchase("p1", true));
    // The empty text stands for no cached user; the other round caches one whose id differs from
    // the signed-in account. Neither round writes anything, so the two dirty records serve both.
    for (const char* cached : {"", "someone-else"}) {
        SCOPED_TRACE(cached);
        if (*cached) cacheUser(QString::fromLatin1(cached));
        kv::test::LogCapture logs;
        runTask(manager->performTier2Sync());
        // The exact log shows that having nobody to upload for is a normal end and not an error.
        EXPECT_EQ(logs.lines(), (QStringList{"🕒 Starting Tier 2 Sync (Background Batching)...",
                                             "✅ Tier 2 Sync Complete."}));
        EXPECT_EQ(commits(), 0);
        EXPECT_TRUE(dirtyMetadata("m1"));
        EXPECT_TRUE(dirtyPurchase("p1"));
    }
}

TEST_F(BatchUpload, SendsTheDirtyRecordsKeptOnDiskAndMarksThemClean) {
    cacheUser(uid);
    // The two dirty records get different positions, so a mix-up between their documents would be
    // noticed.
    putMetadata(metadata("m1", true, 1111));
    putMetadata(metadata("m2", false));
    // An id with colons, to check that it arrives as the document's name unchanged.
    putMetadata(metadata("s1:sea1:e1", true, 2222));
    putPurchase(purchase("p1", true));
    putPurchase(purchase("p2", false));
    // A restart: the dirty flags come back from the box files.
    reopen();
    // Needed after reopen(), so that the manager gets the reopened store.
    makeManager();

    runTask(manager->performTier2Sync());
    // One commit per dirty record: m1, s1:sea1:e1 and p1. The clean m2 and p2 are not sent.
    EXPECT_EQ(commits(), 3);
    ASSERT_TRUE(server("media_metadata", "m1"));
    EXPECT_EQ(server("media_metadata", "m1")->value("lastPosition").toInteger(), 1111);
    EXPECT_EQ(server("media_metadata", "s1:sea1:e1")->value("lastPosition").toInteger(), 2222);
    ASSERT_TRUE(server("purchases", "p1"));
    EXPECT_EQ(server("purchases", "p1")->value("amount").toDouble(), 150.0);
    EXPECT_EQ(server("purchases", "p1")->value("purchaseStatus").toString(), "complete");
    EXPECT_FALSE(server("media_metadata", "m2"));
    EXPECT_FALSE(server("purchases", "p2"));
    for (const char* id : {"m1", "m2", "s1:sea1:e1"}) EXPECT_FALSE(dirtyMetadata(id)) << id;
    EXPECT_FALSE(dirtyPurchase("p1"));
    // Every other field is kept by the clean copy.
    MediaMetadata expected = metadata("m1", false, 1111);
    // Comparing the whole map catches a field lost when the record is written back with its flag
    // cleared.
    EXPECT_EQ(stored<MediaMetadata>(kMetadataBox, "m1").toMap(), expected.toMap());

    clearRequests();
    runTask(manager->performTier2Sync());
    // The flags were cleared by the first run, so the second finds nothing to send.
    EXPECT_EQ(commits(), 0);
}

TEST_F(BatchUpload, AFailingRecordStaysDirtyAndTheRestGoOn) {
    cacheUser(uid);
    putMetadata(metadata("a", true));
    putMetadata(metadata("b", true));
    putPurchase(purchase("p1", true));
    // Answers a single matching POST with 503. Records go up one at a time, so the fault is used
    // up by "a", and "b" and the purchase get through. It is set after the test data, right before
    // the batch that should meet it.
    QJsonObject fault{{"path", "/v1/*"}, {"method", "POST"}, {"status", 503}, {"count", 1}};
    ASSERT_EQ(runTask(cloud->admin(QByteArrayLiteral("POST"), "/faults", fault)).status, 200);

    kv::test::LogCapture logs;
    runTask(manager->performTier2Sync());
    // One failure line for one failed record; the run does not try it again itself.
    EXPECT_EQ(logs.count("❌ Metadata sync failed for a: "), 1);
    EXPECT_TRUE(logs.contains("✅ Tier 2 Sync Complete."));
    EXPECT_TRUE(dirtyMetadata("a"));
    EXPECT_FALSE(server("media_metadata", "a"));
    EXPECT_FALSE(dirtyMetadata("b"));
    EXPECT_TRUE(server("media_metadata", "b"));
    EXPECT_FALSE(dirtyPurchase("p1"));
    EXPECT_TRUE(server("purchases", "p1"));

    // The next batch sends it.
    runTask(manager->performTier2Sync());
    // The dirty flag is the whole retry mechanism: the record kept it, so the next run picks it
    // up.
    EXPECT_FALSE(dirtyMetadata("a"));
    EXPECT_TRUE(server("media_metadata", "a"));
}

TEST_F(BatchUpload, AChangeMadeDuringTheUploadIsNotMarkedClean) {
    cacheUser(uid);
    putMetadata(metadata("a", true, 100));
    putMetadata(metadata("b", true, 100));
    // The task runs until its first upload waits on the network; both records were read.
    auto task = manager->performTier2Sync();
    // Both records change while the task is waiting, "b" even before its own upload has begun.
    putMetadata(metadata("a", true, 200));
    putMetadata(metadata("b", true, 300));
    runTask(std::move(task));
    EXPECT_EQ(server("media_metadata", "a")->value("lastPosition").toInteger(), 100);
    // Still the old position, as "b" was read together with "a" before the first upload.
    EXPECT_EQ(server("media_metadata", "b")->value("lastPosition").toInteger(), 100);
    // The stored records differ from the ones sent. Clearing their flags would lose the new
    // positions 200 and 300, which the server has not seen.
    for (const char* id : {"a", "b"}) EXPECT_TRUE(dirtyMetadata(id)) << id;
    // The finished upload must not write its older copy over the newer record either.
    EXPECT_EQ(stored<MediaMetadata>(kMetadataBox, "a").lastPosition, 200);

    runTask(manager->performTier2Sync());
    // The second run sends the newer states, and with no change in between their flags can be
    // cleared.
    EXPECT_EQ(server("media_metadata", "a")->value("lastPosition").toInteger(), 200);
    EXPECT_EQ(server("media_metadata", "b")->value("lastPosition").toInteger(), 300);
    for (const char* id : {"a", "b"}) EXPECT_FALSE(dirtyMetadata(id)) << id;
}

TEST_F(BatchUpload, ASignOutDuringTheUploadEndsBothLoops) {
    cacheUser(uid);
    putMetadata(metadata("a", true));
    putMetadata(metadata("b", true));
    putPurchase(purchase("p1", true));
    // Runs up to the first network wait, so the upload of "a" is already on its way when the user
    // is removed.
    auto task = manager->performTier2Sync();
    signOut();
    runTask(std::move(task));
    // The cached user is checked again between records. The commit of "a" is the last one: the
    // metadata loop stops before "b", and the purchase loop sends nothing.
    EXPECT_EQ(commits(), 1);
    EXPECT_FALSE(dirtyMetadata("a"));  // it was sent before the sign-out was seen
    // Records that were not sent keep their flag, so they remain due for a later run.
    EXPECT_TRUE(dirtyMetadata("b"));
    EXPECT_TRUE(dirtyPurchase("p1"));
}

}  // namespace
