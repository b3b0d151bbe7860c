// The login screen's answer to each sign-in error, against a loopback stand-in for the
// Identity Toolkit that fails every sign-in the way the test asks.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "app/screens/app/login/login_screen.h"
#include "app/utils/auth/auth_flow_guard.h"
#include "platform/firebase/auth/rest_authentication.h"
#include "platform/firebase/core/local_firebase_core.h"
#include "platform/prefs/preferences_store.h"
#include "tests/app/support/screen_scope.h"
#include "tests/platform/firebase/loopback_http.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/messenger/messenger.h"

using kv::test::HttpExchange;
using kv::test::HttpReply;
using kv::test::spin;
using kv::test::spinUntil;

namespace {

// Puts a login screen in front of a real authentication client whose service addresses point at a
// small local HTTP server, and checks the message shown for each kind of failure. The server reads
// errorName anew for every request, so a test picks the next failure by setting that field before
// it presses the button. The answer travels from the server through the client to the screen,
// which shows it on the messenger's bar. The server also keeps the requests it received, which
// lets the tests prove that a press sent exactly one or none.
class LoginErrors : public ::testing::Test {
protected:
    void SetUp() override {
        // The guard's state outlives a single test, so it is cleared before a new screen is made.
        AuthFlowGuard::resetForTests();
        server = std::make_unique<kv::test::LoopbackHttp>([this](const HttpExchange& request) {
            // Calls other than a password sign-in get a plain 404, so they cannot be taken for the
            // failure under test.
            if (!request.path().endsWith("accounts:signInWithPassword"))
                return HttpReply{404, "{}"};
            // With no error name set, the request is left without an answer and the client's own
            // time-out has to end it.
            if (errorName.isEmpty()) return HttpReply{0, {}, true};
            const QJsonObject body{{"error", QJsonObject{{"code", 400}, {"message", errorName}}}};
            return HttpReply{400, QJsonDocument(body).toJson()};
        });
        core = std::make_shared<kv::firebase::LocalFirebaseCore>();
        kv::firebase::FirebaseOptions options = kv::firebase::FirebaseOptions::fromDeployment();
        options.apiKey = "demo-api-key";
        core->initializeAppNow(options, QString::fromUtf8(kv::firebase::kDefaultAppName));
        kv::firebase::AuthConfig config;
        config.identityToolkit = server->base() + "/identitytoolkit.googleapis.com/v1";
        config.secureToken = server->base() + "/securetoken.googleapis.com/v1";
        config.sessionFolder = folder.filePath("firebase");
        // Short, so that the unanswered requests end after 1.5 s, yet long enough for a test to
        // act while one is still running.
        config.requestTimeout = std::chrono::milliseconds(1500);
        auth = std::make_shared<kv::firebase::RestAuthentication>(core, config);
        kv::PluginRegistry::instance().reset();
        kv::PluginRegistry::instance().provide<kv::firebase::Authentication>(auth);
        // The same client goes into the registry above and into the scope's services here, so the
        // screen reaches the local server whichever way it asks.
        scope = std::make_unique<kv::test::ScreenScope>(
            [this](AppScope& s) { s.context().services().authentication = auth; });
        prefs = &scope->prefs();
        window.resize(420, 860);
        screen = new LoginScreen(&window);
        screen->setGeometry(window.rect());
        messenger = std::make_unique<kv::Messenger>(&window);
        // Without animation a new bar replaces the old one promptly, and the checks need not wait
        // for a transition.
        messenger->setAnimationDuration(std::chrono::milliseconds(0));
        window.show();
        spin(std::chrono::milliseconds(50));
    }
    void TearDown() override {
        // The messenger goes while its window still exists. Resetting the registry then lets go of
        // the client, so the next test does not inherit it.
        messenger.reset();
        kv::PluginRegistry::instance().reset();
    }

    void fillForm() {
        screen->emailField()->lineEdit()->setText("ann@korvane.test");
        screen->passwordField()->lineEdit()->setText("any-password");
    }
    // Counts sign-in calls alone, since the server records its other requests in the same list.
    int signInRequests() const {
        int count = 0;
        for (const HttpExchange& request : server->requests)
            if (request.path().endsWith("accounts:signInWithPassword")) ++count;
        return count;
    }
    QString currentBar() const {
        return messenger->currentSnackBar() ? messenger->currentSnackBar()->message() : QString();
    }

    QTemporaryDir folder;
    QString errorName;
    std::unique_ptr<kv::test::LoopbackHttp> server;
    std::shared_ptr<kv::firebase::LocalFirebaseCore> core;
    std::shared_ptr<kv::firebase::RestAuthentication> auth;
    std::unique_ptr<kv::test::ScreenScope> scope;
    kv::PreferencesStore* prefs = nullptr;
    // Members are destroyed in reverse order, so the window, and the screen it owns, go before the
    // scope, the client and the server they depend on.
    QWidget window;
    LoginScreen* screen = nullptr;
    std::unique_ptr<kv::Messenger> messenger;
};

TEST_F(LoginErrors, EachCodeShowsItsMessageOnTheOneBarLeft) {
    struct Case {
        const char* serverError;  // empty: the request hangs past its time-out
        const char* message;
    };
    // OPERATION_NOT_ALLOWED stands for codes without a wording of their own and gets the general
    // text; the last entry covers the time-out.
    const Case cases[] = {
        {"EMAIL_NOT_FOUND", "No account found with this email. Please sign up first."},
        {"INVALID_PASSWORD", "Incorrect password. Please try again."},
        {"INVALID_EMAIL", "Please enter a valid email address."},
        {"USER_DISABLED", "This account has been disabled. Contact support for help."},
        {"TOO_MANY_ATTEMPTS_TRY_LATER", "Too many failed attempts. Please try again later."},
        {"INVALID_LOGIN_CREDENTIALS", "Invalid credentials. Please check your email and password."},
        {"OPERATION_NOT_ALLOWED", "Login failed. Please try again."},
        {"", "Network error. Please check your connection."},
    };
    // Filled once for the whole table: a failed sign-in leaves both texts in place, so each round
    // just presses the button again.
    fillForm();
    int requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverError);
        errorName = QString::fromLatin1(c.serverError);
        QTest::mouseClick(screen->signInButton(), Qt::LeftButton);
        // The press has to raise the busy state before it returns; otherwise the wait on the next
        // line would be over before the request had begun.
        ASSERT_TRUE(screen->isBusy());
        ASSERT_TRUE(spinUntil([&] { return !screen->isBusy(); }));
        // The expected total grows by one per round, so a silent retry by the client, even after a
        // time-out, would fail here.
        EXPECT_EQ(signInRequests(), ++requests);
        // Every earlier bar is gone: one bar, with this message and "Dismiss".
        EXPECT_EQ(currentBar(), c.message);
        EXPECT_EQ(messenger->queuedCount(), 0);
        // The bar it replaced is deleted on a later turn of the event loop.
        EXPECT_TRUE(
            spinUntil([&] { return window.findChildren<kv::SnackBarWidget*>().size() == 1; }));
        ASSERT_TRUE(messenger->currentSnackBar()->actionButton());
    }
    // Nothing was remembered for a sign-in that failed.
    EXPECT_TRUE(prefs->keys().isEmpty());
}

TEST_F(LoginErrors, ReturnWhileASignInRunsStartsNothingAndInvalidInputSendsNothing) {
    screen->emailField()->lineEdit()->setText(" ann@korvane.test");
    // Seven characters, one short of the minimum. The address above fails for its leading space,
    // so both fields show an error from a single press.
    screen->passwordField()->lineEdit()->setText("seven77");
    QTest::keyClick(screen->passwordField()->lineEdit(), Qt::Key_Return);
    // Gives a request sent by mistake time to reach the server before the count is compared with
    // 0.
    spin(std::chrono::milliseconds(50));
    EXPECT_EQ(screen->emailField()->errorText(), "Please enter a valid email");
    EXPECT_EQ(screen->passwordField()->errorText(), "Password must be at least 8 characters");
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(signInRequests(), 0);

    fillForm();
    errorName.clear();  // hangs
    QTest::keyClick(screen->passwordField()->lineEdit(), Qt::Key_Return);
    // Waits until the server holds the request, so the presses below really fall within a running
    // sign-in.
    ASSERT_TRUE(spinUntil([&] { return signInRequests() == 1; }));
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(screen->signInButton()->isEnabled());
    screen->passwordField()->lineEdit()->setFocus();
    // Three ways to start again are tried: Return in the field, the disabled button, and the
    // keyboard handler called directly, which does not depend on the button's state.
    QTest::keyClick(screen->passwordField()->lineEdit(), Qt::Key_Return);
    QTest::mouseClick(screen->signInButton(), Qt::LeftButton);
    screen->onKeyboardEnter();
    ASSERT_TRUE(spinUntil([&] { return !screen->isBusy(); }));
    // Read after the first sign-in has timed out, so an attempt that was merely put off until then
    // would be counted too.
    EXPECT_EQ(signInRequests(), 1);
}

}  // namespace
