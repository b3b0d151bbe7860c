// The signing service against a loopback backend (exact requests, replies, expiry with an
// injected clock, time-out) and against devcloud (real signing, a change of user).

#include "app/services/sign_service.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/config/dotenv_loader.h"
#include "tests/platform/firebase/cloud_clients.h"
#include "tests/platform/firebase/loopback_http.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using kv::test::errorOf;
using kv::test::HttpExchange;
using kv::test::HttpReply;
using kv::test::LoopbackHttp;
using kv::test::runTask;

namespace {

// The token and both URLs carry the word SECRET, so one substring search over the log finds a leak
// of any of them.
const QString kToken = QStringLiteral("id-token-SECRET");
const QString kUrl1 = QStringLiteral("http://cdn.test/v/a.mp4?exp=1&sig=SECRET1");
const QString kUrl2 = QStringLiteral("http://cdn.test/v/b.mp4?exp=1&sig=SECRET2");

HttpReply json(QJsonObject body, int status = 200) {
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

class SignServiceTest : public ::testing::Test {
protected:
    // The clock reads the fixture's time on each call, so a test moves time forward or back just
    // by assigning to it.
    SignServiceTest() : service(server.base()) {
        service.setClock([this] { return now; });
    }

    // Replaces the handler with one that gives the same answer to every request, whatever its
    // path. The answer is copied into the handler, so the argument may be a temporary.
    void reply(HttpReply answer) {
        server.setHandler([answer](const HttpExchange&) { return answer; });
    }
    // Looks only at lines captured since the last clear of the log, so a test that clears it
    // midway checks just the remainder here.
    void expectNoSecretLogged() {
        for (const QString& line : log.lines())
            EXPECT_FALSE(line.contains("SECRET")) << line.toStdString();
    }

    // Declaration order matters: the log is built first and destroyed last, so it spans the life
    // of the server and the service, and the server must exist before its base address is passed
    // to the service.
    kv::test::LogCapture log;
    LoopbackHttp server;
    SignService service;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
};

TEST_F(SignServiceTest, SendsEachOperationsPathBodyAndHeaders) {
    reply(json({{"url", kUrl1}}));
    struct Case {
        // Held as a function so that the request starts inside the loop, after the recorded
        // requests have been cleared, and not while the table is being built.
        std::function<QCoro::Task<QString>()> call;
        QByteArray path;
        QJsonObject body;
        QString key;
    };
    const Case cases[] = {
        {[&] { return service.signMovie("m1", kToken); },
         "/sign/movie",
         {{"movieId", "m1"}},
         "movie_m1"},
        {[&] { return service.signSeries("s1", "s1_1", kToken); },
         "/sign/series",
         {{"seriesId", "s1"}, {"seasonId", "s1_1"}},
         "series_s1_s1_1"},
        {[&] { return service.signCollection("c1", kToken, false); },
         "/sign/collection",
         {{"collectionId", "c1"}},
         "coll_c1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        server.requests.clear();
        EXPECT_EQ(runTask(c.call()), kUrl1);
        // This has to stop the test on failure, since taking the first element of an empty list is
        // not allowed.
        ASSERT_EQ(server.requests.size(), 1);
        const HttpExchange& sent = server.requests.first();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, c.path);
        EXPECT_EQ(sent.header("authorization"), "Bearer " + kToken.toUtf8());
        EXPECT_EQ(sent.header("content-type"), "application/json");
        // Parsed objects are compared, so key order and spacing in the sent body do not matter.
        EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(), c.body);
        // A reply with a single URL is cached under the request's own key, such as series_s1_s1_1
        // for series s1 and season s1_1. Replies that list items behave differently, as the play
        // queue test shows.
        EXPECT_TRUE(service.cachedEntry(c.key).has_value());
        EXPECT_TRUE(log.contains(
            QStringLiteral("🌐 API CALL: %1 for %2").arg(QString::fromUtf8(c.path), c.key)));
    }
    expectNoSecretLogged();
}

TEST_F(SignServiceTest, DefaultLifetimeIsReusedUntilFiveMinutesBeforeTwentyHours) {
    reply(json({{"url", kUrl1}}));
    const QDateTime start = now;
    ASSERT_EQ(runTask(service.signMovie("m1", kToken)), kUrl1);
    // With no expiresIn in the reply the lifetime is 20 hours, or 72000 seconds, counted from the
    // injected clock.
    EXPECT_EQ(service.cachedEntry("movie_m1")->expiry, start.addSecs(20 * 3600));

    struct Case {
        int minutesLater;
        bool reused;
    };
    // The entry expires after 1200 minutes and stops being reused 5 minutes earlier, at 1195. So
    // 1194 minutes still hits the cache, while 1196 and 1200 each send a new request.
    for (const Case c :
         {Case{19 * 60 + 54, true}, Case{19 * 60 + 56, false}, Case{20 * 60, false}}) {
        SCOPED_TRACE(c.minutesLater);
        // Each case signs afresh at the start time. Without the clear, an entry renewed by an
        // earlier case would carry a later expiry and the minutes would no longer measure its age.
        service.clear();
        now = start;
        ASSERT_EQ(runTask(service.signMovie("m1", kToken)), kUrl1);
        server.requests.clear();
        log.clear();
        now = start.addSecs(c.minutesLater * 60);
        EXPECT_EQ(runTask(service.signMovie("m1", kToken)), kUrl1);
        EXPECT_EQ(server.requests.size(), c.reused ? 0 : 1);
        EXPECT_EQ(log.contains("🎯 RAM HIT: movie_m1"), c.reused);
    }

    // A valid entry does not stop a forced refresh.
    now = start;
    // The last case left an entry signed 20 hours after the start, so with the clock set back it
    // is still valid. The server now answers with the second URL, which shows that the forced call
    // did not return the cached one.
    server.requests.clear();
    reply(json({{"url", kUrl2}}));
    EXPECT_EQ(runTask(service.signMovie("m1", kToken, true)), kUrl2);
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(log.contains("🔄 FORCE REFRESH: Purging cache for movie_m1"));
    expectNoSecretLogged();
}

TEST_F(SignServiceTest, EpisodesReplyFillsThePlayQueueAndItemEntries) {
    reply(json({{"url", kUrl1},
                {"episodes", QJsonArray{QJsonObject{{"episodeId", "e1"}, {"url", kUrl1}},
                                        QJsonObject{{"episodeId", "e2"}, {"url", kUrl2}}}}}));
    EXPECT_EQ(runTask(service.signSeries("s1", "s1_1", kToken)), kUrl1);
    // The queue is stored under the request's key and keeps the order of the reply.
    EXPECT_EQ(service.playQueue("series_s1_s1_1"), QStringList({"e1", "e2"}));
    EXPECT_EQ(service.getNextId("e1"), "e2");
    // The last item of a queue and an id in no queue give the same empty result, so a caller
    // cannot tell them apart by this call.
    EXPECT_EQ(service.getNextId("e2"), std::nullopt);
    EXPECT_EQ(service.getNextId("zz"), std::nullopt);
    // Listed items are cached one by one under their own ids, with keys such as item_m2, and can
    // be read without naming the season or collection.
    EXPECT_EQ(service.getCachedUrl("e2"), kUrl2);
    EXPECT_TRUE(log.contains("⚡ RAM Cache Hit for e2"));
    // The request's own key is not cached, so the same season asks again.
    EXPECT_FALSE(service.cachedEntry("series_s1_s1_1").has_value());
    runTask(service.signSeries("s1", "s1_1", kToken));
    EXPECT_EQ(server.requests.size(), 2);

    // A body naming an item returns that item; a single-URL reply keeps the queue.
    reply(json({{"movies", QJsonArray{QJsonObject{{"movieId", "m1"}, {"url", kUrl1}},
                                      QJsonObject{{"movieId", "m2"}, {"url", kUrl2}}}}}));
    // The body names m2, so its URL is returned although m1 comes first in the reply.
    EXPECT_EQ(runTask(service.getSignedUrl({{"collectionId", "c1"}, {"movieId", "m2"}}, "coll_c1",
                                           "/sign/collection", false, kToken)),
              kUrl2);
    EXPECT_EQ(service.playQueue("coll_c1"), QStringList({"m1", "m2"}));
    // This reply has no item list, so there is nothing to build a queue from and the collection's
    // queue must survive it.
    reply(json({{"url", kUrl1}}));
    runTask(service.signMovie("m9", kToken));
    EXPECT_EQ(service.playQueue("coll_c1"), QStringList({"m1", "m2"}));

    // getCachedUrl counts to the expiry itself, and removes what has passed it.
    log.clear();
    // The item got the default 72000 seconds. At 71999 it is still returned, and one second later
    // it is gone. The five-minute margin of the signing calls does not apply here, so this lookup
    // can return a URL that is about to expire.
    now = now.addSecs(20 * 3600 - 1);
    EXPECT_EQ(service.getCachedUrl("m2"), kUrl2);
    now = now.addSecs(1);
    EXPECT_EQ(service.getCachedUrl("m2"), std::nullopt);
    EXPECT_TRUE(log.contains("⚠️ Cache expired for m2, removing..."));
    EXPECT_FALSE(service.cachedEntry("item_m2").has_value());
    log.clear();
    // An id that was never cached returns nothing and logs nothing, unlike an expired one, which
    // logs its removal.
    EXPECT_EQ(service.getCachedUrl("never"), std::nullopt);
    EXPECT_TRUE(log.lines().isEmpty());
    expectNoSecretLogged();
}

TEST_F(SignServiceTest, RepliesThatFail) {
    struct Case {
        const char* name;
        HttpReply answer;
        QString error;
    };
    // The 3600.0 case is given as raw text because QJsonDocument would write a whole double as
    // 3600 and lose the form being tested. Bad lifetimes fail the call instead of falling back to
    // the default.
    const Case cases[] = {
        {"fractional expiresIn", json({{"url", kUrl1}, {"expiresIn", 3600.5}}), "not an integer"},
        {"expiresIn written as 3600.0",
         {200, R"({"url":"u","expiresIn":3600.0})"},
         "not an integer"},
        {"expiresIn as text", json({{"url", kUrl1}, {"expiresIn", "3600"}}), "not an integer"},
        {"no url", json({{"expiresIn", 90000}}), "\"url\" is missing"},
        {"item without url", json({{"episodes", QJsonArray{QJsonObject{{"episodeId", "e1"}}}}}),
         "\"url\""},
        {"not JSON", {200, "<html>"}, "not a JSON object"},
        {"forbidden", json({{"error", "no access"}}, 403), "Server Error: 403"},
        {"server error", {500, "boom"}, "Server Error: 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or the error line of the case before would satisfy the log check.
        log.clear();
        reply(c.answer);
        const QString error = errorOf(service.signMovie("m1", kToken));
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_TRUE(log.contains("🚨 SIGN SERVICE ERROR: ")) << log.lines().join('\n').toStdString();
        // The same movie is signed in each case, so an entry left behind by any failed reply would
        // show up here.
        EXPECT_FALSE(service.cachedEntry("movie_m1").has_value());
    }
    log.clear();
    reply(json({{"error", "no access"}}, 403));
    (void)errorOf(service.signMovie("m1", kToken));
    // A refusal by the server is logged with its status and its body exactly as received, in
    // addition to the general error line.
    EXPECT_TRUE(log.contains(R"(❌ SIGN FAILED: 403 - {"error":"no access"})"));
    // One of the failing replies listed e1 without a URL. It must not leave a queue behind, so a
    // reply is rejected as a whole.
    EXPECT_EQ(service.playQueueOf("e1"), QStringList());
}

TEST_F(SignServiceTest, ShortLifetimeReturnsTheUrlButIsNeverReused) {
    // 14400 seconds is 4 hours, far more than the five-minute margin, yet the second call goes to
    // the server although no time has passed. The caller still gets a usable URL each time.
    reply(json({{"url", kUrl1}, {"expiresIn", 14400}}));
    EXPECT_EQ(runTask(service.signMovie("m1", kToken)), kUrl1);
    EXPECT_EQ(runTask(service.signMovie("m1", kToken)), kUrl1);
    EXPECT_EQ(server.requests.size(), 2);
    // A null lifetime counts as absent and gives the default 72000 seconds, whereas text or a
    // fraction is an error.
    reply(json({{"url", kUrl1}, {"expiresIn", QJsonValue::Null}}));
    runTask(service.signMovie("m2", kToken));
    EXPECT_EQ(service.cachedEntry("movie_m2")->expiry, now.addSecs(72000));
}

TEST_F(SignServiceTest, StalledServerFailsAtTheTimeLimit) {
    // The third field makes the server hold the request open without answering, so only the
    // client's own time limit can end the call.
    server.setHandler([](const HttpExchange&) { return HttpReply{200, {}, true}; });
    service.setRequestTimeout(std::chrono::milliseconds(300));
    const QString error = errorOf(service.signMovie("m1", kToken));
    EXPECT_TRUE(error.contains("TimeoutException")) << error.toStdString();
    EXPECT_TRUE(log.contains("🚨 SIGN SERVICE ERROR: TimeoutException"));
    // The request is aborted, not left running.
    EXPECT_TRUE(kv::test::spinUntil([&] { return server.abandoned == 1; }));
}

TEST_F(SignServiceTest, ChangeOfUserDropsCacheQueueAndRepliesInFlight) {
    reply(json({{"episodes", QJsonArray{QJsonObject{{"episodeId", "e1"}, {"url", kUrl1}}}}}));
    service.setSignedInUser("alice");
    runTask(service.signSeries("s1", "s1_1", kToken));
    reply(json({{"url", kUrl2}}));
    runTask(service.signMovie("m1", kToken));
    // Setting the same user again is not a change and must keep the cache, or a repeated sign-in
    // notice would throw away valid URLs.
    service.setSignedInUser("alice");
    EXPECT_TRUE(service.cachedEntry("movie_m1").has_value());

    // The task begins running when it is created, so the request belongs to alice although it is
    // awaited only after bob has taken over.
    auto inFlight = service.signMovie("m2", kToken);  // sent as alice
    service.setSignedInUser("bob");
    EXPECT_FALSE(service.cachedEntry("movie_m1").has_value());
    EXPECT_EQ(service.getCachedUrl("e1"), std::nullopt);
    EXPECT_EQ(service.playQueueOf("e1"), QStringList());
    // The caller that started the request still receives its URL, but the reply is not stored, so
    // bob's cache cannot pick up something signed for alice.
    EXPECT_EQ(runTask(std::move(inFlight)), kUrl2);
    EXPECT_FALSE(service.cachedEntry("movie_m2").has_value());

    service.setSignedInUser("");  // signed out
    // Entries made while nobody is signed in are cached too, and they are dropped in turn when
    // carol signs in.
    runTask(service.signMovie("m3", kToken));
    EXPECT_TRUE(service.cachedEntry("movie_m3").has_value());
    service.setSignedInUser("carol");
    EXPECT_FALSE(service.cachedEntry("movie_m3").has_value());
}

// Each season or collection keeps its own queue: signing one never changes what follows an
// item of another, and a group signed again replaces only its own queue.
TEST_F(SignServiceTest, EachSignedGroupKeepsItsOwnPlayQueue) {
    // Builds a reply that has only an item list and no URL of its own. Each item's URL ends in its
    // id, so no two items share one.
    const auto items = [](const char* list, QStringList ids) {
        QJsonArray array;
        const QString key = QString::fromLatin1(list) == "episodes" ? "episodeId" : "movieId";
        for (const QString& id : ids) array.append(QJsonObject{{key, id}, {"url", kUrl1 + id}});
        return QJsonObject{{list, array}};
    };
    QHash<QString, QJsonObject> replies{
        {"sA", items("episodes", {"a1", "a2", "a3"})},
        {"sB", items("episodes", {"b1", "b2"})},
        {"c1", items("movies", {"m1", "m2"})},
    };
    // The handler reads the table by reference at each request, so replacing an entry later in the
    // test changes the next answer. Requests are told apart by season id, or by collection id when
    // no season is given.
    server.setHandler([&](const HttpExchange& sent) {
        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        const QString group = body.contains("seasonId") ? body.value("seasonId").toString()
                                                        : body.value("collectionId").toString();
        return json(replies.value(group));
    });
    // The groups are signed one after another so that the queue looked at first, that of sA, is
    // not the newest. With one shared queue, a1 would have no successor once sB had been signed.
    runTask(service.signSeries("s1", "sA", kToken));
    runTask(service.signCollection("c1", kToken, false));
    runTask(service.signSeries("s1", "sB", kToken));  // a sign-ahead of another season

    struct Case {
        const char* item;
        std::optional<QString> next;
    };
    // The ends matter as much as the middles: a3 and b2 must have no successor, and must not run
    // on into the items of another group.
    for (const Case& c : {Case{"a1", "a2"}, Case{"a2", "a3"}, Case{"a3", std::nullopt},
                          Case{"m1", "m2"}, Case{"b1", "b2"}, Case{"b2", std::nullopt}}) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(service.getNextId(c.item), c.next);
    }
    EXPECT_EQ(service.playQueue("series_s1_sA"), QStringList({"a1", "a2", "a3"}));
    EXPECT_EQ(service.playQueueOf("m2"), QStringList({"m1", "m2"}));

    // The season's new reply drops a2 from its queue; the other groups stay as they were.
    replies.insert("sA", items("episodes", {"a1", "a3"}));
    // No forced refresh is needed. A reply that lists items leaves the request's own key uncached,
    // so the plain call reaches the server again.
    runTask(service.signSeries("s1", "sA", kToken));
    EXPECT_EQ(service.getNextId("a1"), "a3");
    // Once a2 is dropped from its group it belongs to no queue, so it has no successor and its
    // queue is empty.
    EXPECT_EQ(service.getNextId("a2"), std::nullopt);
    EXPECT_EQ(service.playQueueOf("a2"), QStringList());
    EXPECT_EQ(service.getNextId("m1"), "m2");
    EXPECT_EQ(service.getNextId("b1"), "b2");
}

// Without a token and with nobody to ask for one, nothing is sent and the call says why.
TEST_F(SignServiceTest, NoTokenAndNoSignedInUserFailsBeforeAnyRequest) {
    // The server would answer with success, so a failure can only come from the missing token.
    reply(json({{"url", kUrl1}}));
    // Covers the two convenience calls and the general one beneath, so the check cannot sit in
    // just one of the wrappers.
    for (const auto& call : std::initializer_list<std::function<QCoro::Task<QString>()>>{
             [&] { return service.signMovie("m1", QString()); },
             [&] { return service.signSeries("s1", "s1_1", QString()); },
             [&] {
                 return service.getSignedUrl({{"movieId", "m1"}}, "movie_m1", "/sign/movie", false,
                                             QString());
             }}) {
        log.clear();
        bool notSignedIn = false;
        // Only this error type is caught. Any other exception leaves the loop and fails the test,
        // so callers can rely on the type to recognise the signed-out state.
        try {
            runTask(call());
        } catch (const NotSignedInError& error) {
            notSignedIn = QString::fromUtf8(error.what()).contains("Not signed in");
        }
        EXPECT_TRUE(notSignedIn);
        EXPECT_TRUE(log.contains("🚨 SIGN SERVICE ERROR: ")) << log.lines().join('\n').toStdString();
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST(DotEnvTest, ParsesLinesAndRefusesBadOnes) {
    // One text covers the accepted forms: blank and comment lines, an export prefix, spaces around
    // the equals sign, both quote styles, an empty value and a CRLF ending. A # begins a comment
    // after a space, but inside a#b it belongs to the value.
    const auto values = kv::DotEnv::parse(
        "# comment\n\nRENDER_API_URL=https://api.test/x \n export A = 1 # note\nB=\"two words\\n\" "
        "# c\n"
        "C='$raw \\n'\nD=\nE=a#b\r\n");
    EXPECT_EQ(values.value("RENDER_API_URL"), "https://api.test/x");
    EXPECT_EQ(values.value("A"), "1");
    // The text holds a backslash followed by n in both quoted values. Double quotes turn it into a
    // line break, while single quotes keep the two characters and leave $raw unexpanded.
    EXPECT_EQ(values.value("B"), "two words\n");
    EXPECT_EQ(values.value("C"), "$raw \\n");
    // Looking up a missing key also yields an empty string, so only this check shows that D was
    // defined.
    EXPECT_TRUE(values.contains("D"));
    EXPECT_EQ(values.value("D"), "");
    EXPECT_EQ(values.value("E"), "a#b");
    // In order: no equals sign, a name starting with a digit, a quote that is never closed, and
    // text after the closing quote.
    for (const char* bad : {"NOEQUALS\n", "1KEY=x\n", "K=\"open\n", "K='a' b\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)kv::DotEnv::parse(bad), kv::DotEnvError);
    }
}

TEST(DotEnvTest, SignServiceNeedsTheLoadedConfiguration) {
    auto& env = kv::DotEnv::instance();
    // The configuration object is shared by the process, so it is emptied first to remove whatever
    // was loaded before, and again at the end so that this address does not reach later tests.
    env.clear();
    EXPECT_THROW(SignService::instance(), kv::DotEnvError);
    EXPECT_THROW(env.load("/nonexistent/.env"), kv::DotEnvError);
    env.loadFromText("OTHER=1\n");
    // A loaded file without RENDER_API_URL is still an error. A failed call leaves no half-built
    // instance, which is why the same accessor succeeds once the address is present.
    EXPECT_THROW(SignService::instance(), std::runtime_error);
    env.loadFromText("RENDER_API_URL=http://127.0.0.1:1\n");
    SignService& first = SignService::instance();
    EXPECT_EQ(&first, &SignService::instance());
    env.clear();
}

// devcloud signs catalogue documents; the service follows the emulator's signed-in user.
TEST(SignServiceCloud, SignsAgainstDevcloudAndForgetsOnUserChange) {
    auto cloud = kv::test::CloudClients::start(QStringLiteral("sign"));
    ASSERT_TRUE(cloud) << "KORVANE_CLOUD_ENV does not name a running cloud";
    runTask(cloud->admin("PUT", "/documents/movies/mv1",
                         {{"data", QJsonObject{{"videoPath", "videos/movies/mv1.mp4"}}}}));
    // Episode 2 is written before episode 1, so the expected order ep1, ep2 cannot come from the
    // order of writing.
    for (int n : {2, 1})
        runTask(cloud->admin(
            "PUT", QStringLiteral("/documents/episodes/ep%1").arg(n),
            {{"data",
              QJsonObject{{"seriesId", "sr1"},
                          {"seasonId", "sn1"},
                          {"episodeNumber", n},
                          {"videoPath", QStringLiteral("videos/series/ep%1.mp4").arg(n)}}}}));

    kv::test::LogCapture log;
    SignService service(cloud->base.toString());
    service.followAuthentication(cloud->auth);
    const auto alice = runTask(cloud->auth->createUserWithEmailAndPassword(
        kv::test::CloudClients::uniqueEmail("signa"), "pass-123456"));
    // The service learns of the sign-in through the followed authentication object, perhaps after
    // the call has returned. Signing before that would let the late change of user drop the
    // entries read below.
    ASSERT_TRUE(kv::test::spinUntil([&] { return service.signedInUser() == alice.uid; }));
    const QString token = runTask(cloud->auth->getIdToken());

    const QString movieUrl = runTask(service.signMovie("mv1", token));
    // Only the part up to the question mark is fixed; the signed query after it is not
    // predictable.
    EXPECT_TRUE(movieUrl.startsWith(cloud->base.toString() +
                                    "/file/korvane-private/videos/movies/mv1.mp4?"));
    EXPECT_EQ(runTask(service.signMovie("mv1", token)), movieUrl);
    const QString first = runTask(service.signSeries("sr1", "sn1", token));
    EXPECT_TRUE(first.contains("ep1.mp4?"));
    EXPECT_EQ(service.playQueue("series_sr1_sn1"), QStringList({"ep1", "ep2"}));
    // The refresh is forced because a cached URL would otherwise be returned without the bad token
    // ever being sent.
    EXPECT_EQ(errorOf(service.signMovie("mv1", "not-a-token", true)), "Server Error: 401");
    // No token given: the followed user's own is sent.
    EXPECT_TRUE(runTask(service.signMovie("mv1", QString(), true)).contains("mv1.mp4?"));
    // Here the signature and token are real, so the log is searched for the query parameter and
    // for the token itself.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("sig=")) << line.toStdString();
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
    }

    // Makes sure there is an entry to lose. Without one, the wait below would succeed at once and
    // prove nothing.
    runTask(service.signMovie("mv1", token));
    runTask(cloud->auth->createUserWithEmailAndPassword(
        kv::test::CloudClients::uniqueEmail("signb"), "pass-123456"));
    EXPECT_TRUE(kv::test::spinUntil([&] { return !service.cachedEntry("movie_mv1").has_value(); }));
    EXPECT_EQ(service.playQueueOf("ep1"), QStringList());

    // Signed out, a call without a token reaches nobody.
    runTask(cloud->auth->signOut());
    // The record of earlier requests is wiped after signing out, so any signing request found
    // afterwards must come from the next call.
    runTask(cloud->admin("DELETE", "/requests"));
    EXPECT_TRUE(errorOf(service.signMovie("mv1", QString(), true)).contains("Not signed in"));
    const auto sent = runTask(cloud->admin("GET", "/requests?path=%2Fsign%2Fmovie"));
    EXPECT_TRUE(sent.json.value("requests").toArray().isEmpty());
}

}  // namespace
