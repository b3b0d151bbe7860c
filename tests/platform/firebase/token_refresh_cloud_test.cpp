// A remembered sign-in whose ID token the services refuse, against the Authentication
// emulator and devcloud: Firestore reads refresh the token once and are retried once; when
// the credential itself is dead the session ends once, as expired, and nothing loops.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

#include "platform/firebase/auth/session_file.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/platform/firebase/firebase_failure.h"
#include "tests/platform/firebase/saved_session_edits.h"
#include "tests/platform/firebase/tcp_relay.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using namespace kv::firebase;
using kv::test::CloudClients;
using kv::test::runTask;

namespace {

const QString kPassword = QStringLiteral("refresh-pass-1");

class TokenRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        cloud = CloudClients::start(QStringLiteral("refresh"));
        ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
        relay = std::make_unique<kv::test::TcpRelay>(cloud->env.authEmulatorHost);
        user = signUp();
        sessionPath = cloud->auth->sessionPath();
    }

    // A new account, signed in to cloud->auth; its token has not reached devcloud yet.
    AuthUser signUp() {
        return runTask(cloud->auth->createUserWithEmailAndPassword(
            CloudClients::uniqueEmail(QStringLiteral("refresh")), kPassword));
    }
    QString documentPath(const QString& name) const {
        return "users/" + user.uid + "/media_metadata/" + name;
    }

    int refreshes() const { return relay->requestsStartingWith(kv::test::kRefreshRequest); }

    // devcloud's answers, path by path below users/<uid>, in the order they were given.
    QMap<QString, QList<int>> answers() const {
        const auto reply = runTask(cloud->admin("GET", "/requests"));
        QMap<QString, QList<int>> statuses;
        const QString mine = "/documents/users/" + user.uid + "/";
        for (const QJsonValue& entry : reply.json.value("requests").toArray()) {
            const QString path = entry["path"].toString();
            if (path.contains(mine))
                statuses[path.section(mine, 1)].append(entry["status"].toInt());
        }
        return statuses;
    }

    // Reads the documents all at once; gives their "name" fields, or each read's error code.
    static QCoro::Task<QStringList> readAll(std::shared_ptr<RestFirestore> db, QStringList paths) {
        std::vector<QCoro::Task<DocumentSnapshot>> reads;
        for (const QString& path : paths) reads.push_back(db->getDocument(path));
        QStringList results;
        for (auto& read : reads) {
            try {
                results.append((co_await std::move(read)).data["name"].toString());
            } catch (const FirebaseException& e) {
                results.append(e.code());
            }
        }
        co_return results;
    }

    std::unique_ptr<CloudClients> cloud;
    std::unique_ptr<kv::test::TcpRelay> relay;
    AuthUser user;
    QString sessionPath;
};

TEST_F(TokenRefresh, ARefusedIdTokenIsRefreshedOnceForConcurrentReadsAndEachIsRetriedOnce) {
    const QStringList names{"m1", "m2", "m3"};
    QStringList paths;
    for (const QString& name : names) {
        paths.append(documentPath(name));
        runTask(cloud->db->setDocument(paths.last(), {{"name", name}}));
    }
    const QString stale = kv::test::staleSavedSession(sessionPath);
    auto again = kv::test::restartThrough(*cloud, *relay);
    ASSERT_EQ(runTask(cloud->admin("DELETE", "/requests")).status, 200);
    // The last read is refused only after the others have had their token renewed, most
    // likely: it must take the renewed token rather than refresh once more.
    const QString late = QStringLiteral("/v1/projects/%1/databases/(default)/documents/%2")
                             .arg(cloud->env.projectId, paths.last());
    ASSERT_EQ(runTask(cloud->admin("POST", "/faults", {{"path", late}, {"stallMs", 1000}})).status,
              200);
    kv::test::LogCapture log;

    EXPECT_EQ(runTask(readAll(again.db, paths)), names);
    EXPECT_EQ(refreshes(), 1);
    const QMap<QString, QList<int>> seen = answers();
    for (const QString& name : names)
        EXPECT_EQ(seen.value("media_metadata/" + name), (QList<int>{401, 200}))
            << name.toStdString();

    // The new token is kept, in memory and on disk, and serves the next read as it is.
    const std::optional<SavedSession> saved = SessionFile(sessionPath).load();
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->idToken, stale);
    EXPECT_EQ(runTask(again.auth->getIdToken(false)), saved->idToken);
    EXPECT_EQ(runTask(readAll(again.db, {paths.first()})), QStringList{"m1"});
    EXPECT_EQ(refreshes(), 1);
    EXPECT_TRUE(again.auth->currentUser().has_value());

    for (const QString& line : log.lines()) {
        for (const QString& secret : {stale, saved->idToken, saved->refreshToken})
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

TEST_F(TokenRefresh, ADeadCredentialEndsTheSessionOnceAndAnOfflineRefreshKeepsIt) {
    enum class Fault { accountDeleted, refreshTokenBroken, renewedTokenRefused, refreshOffline };
    struct Case {
        const char* name;
        Fault fault;
        const char* code;  // what both reads fail with
        bool expired;
        // Whether the expiration listener subscribes only after the reads, as a window made
        // after a refresh that failed at start-up does.
        bool listensLate = false;
    };
    const Case cases[] = {
        // The emulator forgot the account (a cloud restarted without persistence): the look-up of
        // the token fails and so does the refresh.
        {"the account is gone", Fault::accountDeleted, "unauthenticated", true},
        {"the refresh token is refused", Fault::refreshTokenBroken, "unauthenticated", true, true},
        {"the refreshed token is refused too", Fault::renewedTokenRefused, "unauthenticated", true},
        {"the token service cannot be reached", Fault::refreshOffline, "unavailable", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user = signUp();
        relay = std::make_unique<kv::test::TcpRelay>(cloud->env.authEmulatorHost);
        const QStringList paths{documentPath("a"), documentPath("b")};
        switch (c.fault) {
            case Fault::accountDeleted: {
                const QUrl url(cloud->env.identityToolkitUrl().toString() +
                               "/accounts:delete?key=demo-api-key");
                const auto token = runTask(cloud->auth->getIdToken(false));
                ASSERT_EQ(runTask(kv::test::httpCall("POST", url, {{"idToken", token}})).status,
                          200);
                break;
            }
            case Fault::refreshTokenBroken:
                (void)kv::test::staleSavedSession(sessionPath, true);
                break;
            case Fault::renewedTokenRefused: {
                const QJsonObject refusal{{"error", QJsonObject{{"code", 401},
                                                                {"message", "injected refusal"},
                                                                {"status", "UNAUTHENTICATED"}}}};
                ASSERT_EQ(runTask(cloud->admin("POST", "/faults",
                                               {{"path", "/v1/projects/*"},
                                                {"status", 401},
                                                {"count", 10},
                                                {"body", refusal}}))
                              .status,
                          200);
                break;
            }
            case Fault::refreshOffline:
                (void)kv::test::staleSavedSession(sessionPath);
                break;
        }
        const SavedSession before = *SessionFile(sessionPath).load();
        auto again = kv::test::restartThrough(*cloud, *relay);
        if (c.fault == Fault::refreshOffline) relay->refuseNew();
        QObject context;
        int expirations = 0;
        QList<std::optional<AuthUser>> states;
        Subscription expiry;
        auto listen = [&] {
            expiry = again.auth->sessionExpirations(&context, [&] { ++expirations; });
        };
        if (!c.listensLate) listen();
        Subscription state = again.auth->authStateChanges(
            &context, [&](const std::optional<AuthUser>& u) { states.append(u); });
        ASSERT_TRUE(kv::test::spinUntil([&] { return !states.isEmpty(); }));
        runTask(cloud->admin("DELETE", "/requests"));
        kv::test::LogCapture log;

        EXPECT_EQ(runTask(readAll(again.db, paths)), (QStringList{c.code, c.code}));
        if (c.listensLate) listen();
        kv::test::spin(std::chrono::milliseconds(300));
        EXPECT_EQ(expirations, c.expired ? 1 : 0);
        // Told once: a listener after that hears nothing.
        int later = 0;
        Subscription late = again.auth->sessionExpirations(&context, [&] { ++later; });
        kv::test::spin(std::chrono::milliseconds(100));
        EXPECT_EQ(later, 0);
        EXPECT_EQ(again.auth->currentUser().has_value(), !c.expired);
        EXPECT_EQ(QFile::exists(sessionPath), !c.expired);
        EXPECT_EQ(states.last().has_value(), !c.expired);
        EXPECT_EQ(refreshes(), c.fault == Fault::refreshOffline ? 0 : 1);
        // Each read was sent once, or once more after the refresh, and then nothing more.
        const QMap<QString, QList<int>> seen = answers();
        int sent = 0;
        for (const QList<int>& statuses : seen) {
            EXPECT_LE(statuses.size(), c.fault == Fault::renewedTokenRefused ? 2 : 1);
            for (int status : statuses) EXPECT_EQ(status, 401);
            sent += int(statuses.size());
        }
        kv::test::spin(std::chrono::milliseconds(500));
        int sentLater = 0;
        for (const QList<int>& statuses : answers()) sentLater += int(statuses.size());
        EXPECT_EQ(sentLater, sent);
        for (const QString& line : log.lines()) {
            for (const QString& secret : {before.idToken, before.refreshToken})
                EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        }
        runTask(cloud->admin("DELETE", "/faults"));
    }
}

}  // namespace
