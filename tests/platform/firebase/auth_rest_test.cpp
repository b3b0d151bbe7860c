/*
 * Runs the REST authentication client against a loopback HTTP server whose handler plays the
 * identity and token endpoints for one account. A test builds a client through the fixture, the
 * client posts to the server, the fake answers, and the test then inspects the results, the
 * recorded requests and the session file. Clients built within one test share a session folder,
 * which is how a restarted or an unreachable second client is simulated. The fake's fields may be
 * changed in the middle of a test to alter later replies. The app registration test at the top of
 * the cases needs no server.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/firebase/auth/auth_errors.h"
#include "platform/firebase/auth/rest_authentication.h"
#include "platform/firebase/core/local_firebase_core.h"
#include "tests/platform/firebase/firebase_failure.h"
#include "tests/platform/firebase/loopback_http.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using namespace kv::firebase;
using kv::test::codeOf;
using kv::test::HttpExchange;
using kv::test::HttpReply;
using kv::test::runTask;

namespace {

// The first value is the API key that the sign-in test expects back as the `key` query item.
const FirebaseOptions kOptions{"test-api-key", "app", "sender", "demo", {}, {}, {}};
const QString kPassword = QStringLiteral("hunter2-password");

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Puts the service's error name in error.message, where the client looks for it, so
// INVALID_PASSWORD here ends as the code wrong-password in a test.
HttpReply error(const QString& name) {
    return HttpReply{400,
                     json(QJsonObject{{"error", QJsonObject{{"code", 400}, {"message", name}}}})};
}

// Builds a token of header, payload and an empty signature. `expiresIn` counts seconds from now,
// so 60 gives exp = iat + 60. `serial` keeps two tokens made within the same second from being
// equal, which the refresh test relies on.
QString makeJwt(qint64 expiresIn, int serial) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject payload{
        {"sub", "u1"},      {"user_id", "u1"},
        {"iat", now},       {"exp", now + expiresIn},
        {"auth_time", now}, {"role", "viewer"},
        {"serial", serial}, {"firebase", QJsonObject{{"sign_in_provider", "password"}}}};
    // JWT parts are base64url without padding. That output is plain ASCII, so reading it as
    // Latin-1 loses nothing.
    auto part = [](const QByteArray& bytes) {
        return QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    // The final dot has to stay although no signature follows it, because a JWT has three parts.
    return part(R"({"alg":"none"})") + "." + part(json(payload)) + ".";
}

// Returns the permission bits alone: the mask turns a regular file's 0100600 into 0600. A path
// that cannot be examined gives -1, which equals no mode, so the comparison in the test fails.
int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 0777);
}

// A stand-in for the Identity Toolkit and secure-token services with one account.
struct FakeIdentity {
    // Lifetime in seconds of the tokens from sign-in and sign-up. Refreshed tokens ignore it and
    // last 3600.
    qint64 expiresIn = 3600;
    // Counts calls to the token endpoint, including those answered with refreshError.
    int refreshes = 0;
    // While this is not empty, each refresh is refused with this error name.
    QString refreshError;
    // Raised once for each pair of tokens issued, so an ID token and its refresh token carry the
    // same number.
    int serial = 0;

    // Chooses the reply by the end of the path, so the host and the service prefix do not matter.
    // The refresh request is form encoded rather than JSON; its body parses to an empty object
    // here, and the token branch does not read it.
    HttpReply operator()(const HttpExchange& exchange) {
        const QJsonObject body = QJsonDocument::fromJson(exchange.body).object();
        const QString path = exchange.path();
        // Adds a new pair of tokens to a copy of the given reply. The characters + / = in the
        // refresh token are there on purpose: they must be percent-encoded when the client later
        // sends the token in a form body.
        auto tokens = [&](QJsonObject reply) {
            reply.insert("idToken", makeJwt(expiresIn, ++serial));
            reply.insert("refreshToken", QStringLiteral("refresh+/=%1").arg(serial));
            reply.insert("expiresIn", QString::number(expiresIn));
            return HttpReply{200, json(reply)};
        };
        if (path.endsWith("accounts:signInWithPassword")) {
            // The address is checked before the password, so an unknown address gives
            // EMAIL_NOT_FOUND whatever the password is.
            if (body["email"] != "ann@example.com") return error("EMAIL_NOT_FOUND");
            if (body["password"] != kPassword) return error("INVALID_PASSWORD");
            return tokens(
                QJsonObject{{"localId", "u1"}, {"email", "ann@example.com"}, {"registered", true}});
        }
        // Nothing is stored for a new address, so signing in with it afterwards would still answer
        // EMAIL_NOT_FOUND.
        if (path.endsWith("accounts:signUp")) {
            if (body["email"] == "ann@example.com") return error("EMAIL_EXISTS");
            return tokens(QJsonObject{{"localId", "u2"}, {"email", body["email"]}});
        }
        // The sign-in reply has no display name or creation time, so the values the tests see in
        // the user come from here. The answer is fixed: a name set through accounts:update does
        // not appear in it.
        if (path.endsWith("accounts:lookup")) {
            return HttpReply{
                200, json(QJsonObject{
                         {"users", QJsonArray{QJsonObject{{"localId", "u1"},
                                                          {"email", "ann@example.com"},
                                                          {"displayName", "Ann"},
                                                          {"emailVerified", false},
                                                          {"createdAt", "1700000000000"},
                                                          {"lastLoginAt", "1700000500000"}}}}})};
        }
        if (path.endsWith("accounts:update"))
            return HttpReply{
                200, json(QJsonObject{{"localId", "u1"}, {"displayName", body["displayName"]}})};
        if (path.endsWith("accounts:sendOobCode"))
            return HttpReply{200, json(QJsonObject{{"email", "ann@example.com"}})};
        // This service uses snake_case names, unlike the camelCase of the others. The call is
        // counted before the error check, so refused refreshes count too.
        if (path.endsWith("/token")) {
            ++refreshes;
            if (!refreshError.isEmpty()) return error(refreshError);
            // Braced lists are evaluated from left to right, so ++serial has taken effect by the
            // time the refresh token is formatted.
            return HttpReply{
                200, json(QJsonObject{{"id_token", makeJwt(3600, ++serial)},
                                      {"refresh_token", QStringLiteral("refresh+/=%1").arg(serial)},
                                      {"expires_in", "3600"},
                                      {"user_id", "u1"}})};
        }
        // An unlisted path gets an empty 404 rather than a plausible answer, so a wrongly built
        // URL does not pass unnoticed.
        return HttpReply{404, {}};
    }
};

class AuthRest : public ::testing::Test {
protected:
    // The handler refers to the fixture's own `identity`, so a test that changes a field there
    // changes the next reply.
    AuthRest() {
        server.setHandler([this](const HttpExchange& e) { return identity(e); });
    }

    // The core is taken as it is, initialised or not, because one test needs a client that exists
    // before its app does. Each client gets the same session folder, so a later one finds the
    // session an earlier one saved.
    std::shared_ptr<RestAuthentication> makeAuth(std::shared_ptr<LocalFirebaseCore> core,
                                                 const QString& host) {
        AuthConfig config;
        config.identityToolkit = host + "/identitytoolkit.googleapis.com/v1";
        config.secureToken = host + "/securetoken.googleapis.com/v1";
        config.sessionFolder = folder.filePath("firebase");
        return std::make_shared<RestAuthentication>(std::move(core), config);
    }

    // Gives a client whose app already exists. The core is also kept in `cores`, so a test can
    // build a second client on the same app.
    std::shared_ptr<RestAuthentication> started() {
        auto core = std::make_shared<LocalFirebaseCore>();
        cores.push_back(core);
        core->initializeAppNow(kOptions, kDefaultAppName);
        return makeAuth(core, server.base());
    }

    // Removed with its contents when the test ends, so no test starts with another's session.
    QTemporaryDir folder;
    // Declared before the server and therefore destroyed after it, so the handler's target
    // outlives the server that calls it.
    FakeIdentity identity;
    kv::test::LoopbackHttp server;
    std::vector<std::shared_ptr<LocalFirebaseCore>> cores;
};

}  // namespace

// Initialising again with equal options returns the existing app and does not call the listener
// again, while other options under the same name are refused.
TEST(FirebaseCoreApps, InitialisationIsIdempotentAndRefusesOtherOptions) {
    LocalFirebaseCore core;
    int created = 0;
    core.addAppListener([&](const FirebaseApp&) { ++created; });
    EXPECT_THROW((void)core.defaultApp(), FirebaseException);
    const FirebaseApp first = runTask(core.initializeApp(kOptions, kDefaultAppName));
    const FirebaseApp again = runTask(core.initializeApp(kOptions, kDefaultAppName));
    EXPECT_EQ(first.options, again.options);
    EXPECT_EQ(created, 1);
    FirebaseOptions other = kOptions;
    other.projectId = "elsewhere";
    // A try block rather than EXPECT_THROW, because the code inside the exception is checked as
    // well.
    try {
        runTask(core.initializeApp(other, kDefaultAppName));
        FAIL() << "expected duplicate-app";
    } catch (const FirebaseException& e) {
        EXPECT_EQ(e.code(), "duplicate-app");
    }
    // Without options the app takes those of the deployment. The different name makes it a
    // separate app, so duplicate-app does not apply.
    EXPECT_EQ(runTask(core.initializeApp(std::nullopt, "second")).options,
              FirebaseOptions::fromDeployment());
}

TEST_F(AuthRest, SignInKeepsAPrivateSessionThatARestartRestoresWithoutTheNetwork) {
    // Starts before the first client call, so that the check at the end also covers what sign-in
    // logs.
    kv::test::LogCapture log;
    auto auth = started();
    runTask(auth->setLanguageCode("en"));
    const AuthUser user = runTask(auth->signInWithEmailAndPassword("ann@example.com", kPassword));
    EXPECT_EQ(user.uid, "u1");
    EXPECT_EQ(user.displayName, "Ann");
    // The fake sends createdAt as text in milliseconds, and the client has to turn it into a UTC
    // time.
    EXPECT_EQ(user.creationTime, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));

    // These checks need the sign-in to be the first request recorded, so setting the language must
    // not send one of its own.
    const HttpExchange& signIn = server.requests.first();
    EXPECT_EQ(signIn.query().queryItemValue("key"), "test-api-key");
    EXPECT_EQ(signIn.header("x-firebase-locale"), "en");
    EXPECT_EQ(QJsonDocument::fromJson(signIn.body).object()["returnSecureToken"], true);

    const QString session = auth->sessionPath();
    ASSERT_TRUE(QFile::exists(session));
    EXPECT_EQ(modeOf(session), 0600);
    EXPECT_EQ(modeOf(QFileInfo(session).absolutePath()), 0700);
    QFile file(session);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(kPassword.toUtf8()));
    // QDir::Hidden is needed because the names searched for begin with a dot; without it the list
    // would be empty even if temporary files were left behind.
    EXPECT_TRUE(QDir(QFileInfo(session).absolutePath())
                    .entryList({".session-*"}, QDir::Files | QDir::Hidden)
                    .isEmpty());

    // A new process: no user before the app exists, the same user right after.
    const int requests = server.requests.size();
    // The client is built on a core without an app and is not rebuilt afterwards, so it has to
    // pick up the saved session once the app appears.
    auto core = std::make_shared<LocalFirebaseCore>();
    auto restarted = makeAuth(core, server.base());
    EXPECT_THROW((void)restarted->currentUser(), FirebaseException);
    core->initializeAppNow(kOptions, kDefaultAppName);
    ASSERT_TRUE(restarted->currentUser().has_value());
    EXPECT_EQ(*restarted->currentUser(), user);
    const QString token = runTask(restarted->getIdToken(false));
    EXPECT_EQ(token, runTask(auth->getIdToken(false)));
    // The count taken before the restart still holds after restoring the user and asking both
    // clients for a token: with 3600 seconds to run, the stored token needs no refresh.
    EXPECT_EQ(server.requests.size(), requests);

    // A session file that others could read is tightened when read.
    QFile::setPermissions(session, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // The mode is 0604 at this point. A new client is used because the file must be read again for
    // the mode to be put right.
    auto third = makeAuth(core, server.base());
    EXPECT_TRUE(third->currentUser().has_value());
    EXPECT_EQ(modeOf(session), 0600);

    // Every refresh token of the fake begins with "refresh+", so this prefix catches all of them
    // whatever their serial.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(kPassword) || line.contains(token) || line.contains("refresh+"))
            << line.toStdString();
    }
}

TEST_F(AuthRest, TheStateStreamStartsWithTheCurrentUserThenFollowsChanges) {
    auto auth = started();
    QObject context;
    QList<std::optional<AuthUser>> events;
    Subscription subscription = auth->authStateChanges(
        &context, [&](const std::optional<AuthUser>& u) { events.append(u); });
    EXPECT_TRUE(events.isEmpty());  // queued, not delivered inside the call
    ASSERT_TRUE(kv::test::spinUntil([&] { return events.size() == 1; }));
    // With nobody signed in, the first event still arrives, holding an empty optional.
    EXPECT_FALSE(events[0].has_value());

    runTask(auth->signInWithEmailAndPassword("ann@example.com", kPassword));
    ASSERT_TRUE(kv::test::spinUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1]->uid, "u1");

    // A second subscriber gets the signed-in user first.
    QList<std::optional<AuthUser>> late;
    Subscription second =
        auth->authStateChanges(&context, [&](const std::optional<AuthUser>& u) { late.append(u); });
    ASSERT_TRUE(kv::test::spinUntil([&] { return late.size() == 1; }));
    EXPECT_EQ(late[0]->uid, "u1");

    // The same user again, or a new display name, is no change of state.
    runTask(auth->signInWithEmailAndPassword("ann@example.com", kPassword));
    EXPECT_EQ(runTask(auth->updateDisplayName("Annie")).displayName, "Annie");
    EXPECT_EQ(auth->currentUser()->displayName, "Annie");
    runTask(auth->signOut());
    // Three events, not five: nobody, u1, nobody. The repeated sign-in and the new display name
    // must have added none.
    ASSERT_TRUE(kv::test::spinUntil([&] { return events.size() == 3; }));
    EXPECT_FALSE(events[2].has_value());
    EXPECT_FALSE(QFile::exists(auth->sessionPath()));

    second.cancel();
    runTask(auth->signInWithEmailAndPassword("ann@example.com", kPassword));
    ASSERT_TRUE(kv::test::spinUntil([&] { return events.size() == 4; }));
    // An event that should not come cannot be waited for, so the loop runs a little longer to let
    // a stray one arrive.
    kv::test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(late.size(), 2);  // the sign-out, nothing after the cancel
}

TEST_F(AuthRest, TokensRefreshNearExpiryOnceForConcurrentCallersAndADeadSessionSignsOut) {
    identity.expiresIn = 60;  // inside the refresh margin
    auto auth = started();
    runTask(auth->signInWithEmailAndPassword("ann@example.com", kPassword));
    // The token from sign-in has 60 seconds left, so even an unforced call refreshes it. The new
    // one lasts 3600, so later unforced calls send nothing.
    const QString fresh = runTask(auth->getIdToken(false));
    EXPECT_EQ(identity.refreshes, 1);
    const HttpExchange& refresh = server.requests.last();
    EXPECT_TRUE(refresh.path().endsWith("/securetoken.googleapis.com/v1/token"));
    // + / = become %2B %2F %3D. A bare + in a form body would be read as a space and change the
    // token.
    EXPECT_TRUE(refresh.body.startsWith("grant_type=refresh_token&refresh_token=refresh%2B%2F%3D"))
        << refresh.body.toStdString();

    // Two callers forcing a refresh at once share one request.
    auto both = [&]() -> QCoro::Task<QStringList> {
        // A QCoro task starts running when it is called, so both calls are under way before the
        // first co_await. Awaiting each call in turn would test two separate refreshes.
        auto a = auth->getIdToken(true);
        auto b = auth->getIdToken(true);
        QStringList tokens;
        tokens.append(co_await std::move(a));
        tokens.append(co_await std::move(b));
        co_return tokens;
    };
    const QStringList tokens = runTask(both());
    // The count goes from 1 to 2; a request for each caller would make it 3.
    EXPECT_EQ(identity.refreshes, 2);
    EXPECT_EQ(tokens[0], tokens[1]);
    EXPECT_NE(tokens[0], fresh);

    const IdTokenResult result = runTask(auth->getIdTokenResult(false));
    EXPECT_EQ(result.claims.value("role"), "viewer");
    EXPECT_EQ(result.signInProvider, "password");
    EXPECT_GT(result.expirationTime, QDateTime::currentDateTimeUtc());

    // Unreachable: the error says so and the user stays signed in.
    auto offline = makeAuth(cores.front(), "http://127.0.0.1:1");
    // This client shares the saved session, so it has a user and a refresh token, but nothing
    // answers at its address. A failed connection says nothing about the session and must not end
    // it.
    EXPECT_EQ(codeOf(offline->getIdToken(true)), "network-request-failed");
    EXPECT_TRUE(offline->currentUser().has_value());

    // Here the service itself refuses the refresh token, so the session is over: the user goes,
    // the file is deleted, and the next call fails with no-current-user.
    identity.refreshError = "TOKEN_EXPIRED";
    EXPECT_EQ(codeOf(auth->getIdToken(true)), "user-token-expired");
    EXPECT_FALSE(auth->currentUser().has_value());
    EXPECT_FALSE(QFile::exists(auth->sessionPath()));
    EXPECT_EQ(codeOf(auth->getIdToken(false)), "no-current-user");
}

// Checks the table of names directly first, then a few of the same errors through whole calls.
TEST_F(AuthRest, ServiceErrorsArriveWithFirebasesCodes) {
    struct Case {
        const char* serverName;
        const char* code;
    };
    // Three rows are less plain than the rest: WEAK_PASSWORD has text after its name, the API key
    // error is a sentence and not a name, and an unlisted name must fall back to "unknown".
    const Case cases[] = {
        {"EMAIL_NOT_FOUND", "user-not-found"},
        {"INVALID_PASSWORD", "wrong-password"},
        {"INVALID_LOGIN_CREDENTIALS", "invalid-credential"},
        {"EMAIL_EXISTS", "email-already-in-use"},
        {"WEAK_PASSWORD : Password should be at least 6 characters", "weak-password"},
        {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests"},
        {"USER_DISABLED", "user-disabled"},
        {"INVALID_EMAIL", "invalid-email"},
        {"TOKEN_EXPIRED", "user-token-expired"},
        {"API key not valid. Please pass a valid API key.", "invalid-api-key"},
        {"SOMETHING_NEW", "unknown"},
    };
    for (const Case& c : cases) {
        // All rows fail at the same line, so the trace names the one at fault.
        SCOPED_TRACE(c.serverName);
        EXPECT_EQ(authErrorForName(c.serverName).code(), c.code);
    }
    // The text after " : " becomes the message, and the name before it picks the code.
    EXPECT_EQ(
        authErrorForName("WEAK_PASSWORD : Password should be at least 6 characters").message(),
        "Password should be at least 6 characters");

    auto auth = started();
    EXPECT_EQ(codeOf(auth->signInWithEmailAndPassword("ann@example.com", "wrong")),
              "wrong-password");
    EXPECT_EQ(codeOf(auth->signInWithEmailAndPassword("bob@example.com", kPassword)),
              "user-not-found");
    EXPECT_EQ(codeOf(auth->createUserWithEmailAndPassword("ann@example.com", kPassword)),
              "email-already-in-use");
    // The sign-ins above all failed, so there is no user to send a verification for.
    EXPECT_EQ(codeOf(auth->sendEmailVerification()), "no-current-user");
    EXPECT_FALSE(auth->currentUser().has_value());
    // A password reset needs no signed-in user, so the call gets as far as the network and fails
    // there.
    auto offline = makeAuth(cores.front(), "http://127.0.0.1:1");
    EXPECT_EQ(codeOf(offline->sendPasswordResetEmail("ann@example.com")), "network-request-failed");
    try {
        runTask(auth->signInWithEmailAndPassword("ann@example.com", "wrong"));
    } catch (const AuthException& e) {
        // The fake sends just INVALID_PASSWORD, so this sentence is the client's own text for the
        // code, prefixed with the plugin name and the code.
        EXPECT_STREQ(e.what(),
                     "[firebase_auth/wrong-password] The password is invalid or the user does not "
                     "have a password.");
    }
}
