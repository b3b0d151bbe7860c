// The login, sign-up and reset screens and the post-auth flow against the Authentication
// emulator and devcloud, in real windows.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QPushButton>
#include <QTest>

#include "app/gates/app_gate.h"
#include "app/gates/viewer_screen.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/app/login/forgot_password_dialog.h"
#include "app/screens/app/login/login_screen.h"
#include "app/screens/app/sign_up/signup_screen.h"
#include "app/services/firestore_service.h"
#include "app/widgets/auth/auth_helper.h"
#include "app/widgets/auth/google_sign_in_button.h"
#include "tests/app/screens/app/auth_screen_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/overlays/dialog_route.h"

using kv::test::LogCapture;
using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;
using kv::test::typeInto;

namespace {

// Drives the login, sign-up and reset screens with real clicks and key presses, then checks what
// is left behind: the bars shown, the stack of screens, the preferences on disk, and the account
// and its record in the cloud. A typical path creates an account through the fixture, signs out,
// opens a route by name, works the form, and spins the event loop until the form is idle or the
// gate is the only screen left. The screens run on the test's own event loop, so nothing
// asynchronous moves on unless the test spins it. The cloud, window, messenger and bar history are
// shared between steps, so a test with several rounds has to sign out, reset the window or clear
// the history itself.
const QString kPassword = QStringLiteral("Passw0rd-ok");
// Counting this line in the log tells a flow started by the auth-state listener from one started
// by a form. It has to match the app's wording exactly: the sign-up test expects a count of 0,
// which a changed wording would also give.
const char* const kListenerLine =
    "🛡️ AuthStateListener: User detected, performing post-auth flow.";

class AuthScreens : public kv::test::AuthScreenFixture {
protected:
    // Looked up anew on each call, because a test may open and discard several login screens. It
    // can be null, so check it before relying on it.
    LoginScreen* login() const { return top<LoginScreen>(); }

    // Fills the login form and presses "Sign In".
    void signIn(const QString& email, const QString& password) {
        // A failed assertion returns from this helper only; the calling test carries on with its
        // next statement.
        LoginScreen* screen = login();
        ASSERT_TRUE(screen);
        // Typing adds to the text already there. Without the clearing, an address filled in from
        // storage would run together with the new one, and a second attempt would double the
        // password.
        screen->emailField()->lineEdit()->clear();
        screen->passwordField()->lineEdit()->clear();
        typeInto(screen->emailField(), email);
        typeInto(screen->passwordField(), password);
        QTest::mouseClick(screen->signInButton(), Qt::LeftButton);
    }

    // Waits for the emulator's list of codes and counts the entries that match both the address
    // and the request type, so codes issued for other accounts do not disturb the result.
    int codesFor(const QString& email, const QString& type) {
        int count = 0;
        for (const QJsonValue& code : runTask(cloud->oobCodes())) {
            if (code[QStringLiteral("email")] == email &&
                code[QStringLiteral("requestType")] == type)
                ++count;
        }
        return count;
    }
};

TEST_F(AuthScreens, RememberMeDecidesWhatSavedEmailHoldsOnDisk) {
    for (const bool remember : {true, false}) {
        SCOPED_TRACE(remember ? "remember me on" : "remember me off");
        const kv::firebase::AuthUser user = signUpUser(QStringLiteral("remember"));
        // Signing up leaves the user signed in. Without this the login screen would run the
        // post-auth flow by itself as soon as it opened.
        signOut();
        // A stale address from an earlier run must go when remember me is off.
        runTask(
            prefs->setString(QStringLiteral("saved_email"), QStringLiteral("old@korvane.test")));
        open(QStringLiteral("/login-screen"));
        // The stored address reaches the field some time after the screen opens. Typing before
        // that could mix the two texts.
        ASSERT_TRUE(spinUntil([&] { return login()->emailField()->text() == "old@korvane.test"; }));
        EXPECT_TRUE(login()->rememberMe());
        // The switch starts on, so just the second round has to press it.
        if (!remember) QTest::mouseClick(login()->rememberSwitch(), Qt::LeftButton);
        EXPECT_EQ(login()->rememberMe(), remember);

        signIn(user.email, kPassword);
        ASSERT_TRUE(spinUntil([&] { return gateAlone(); }, std::chrono::seconds(20)));
        const QJsonObject onDisk = prefsOnDisk();
        if (remember) {
            EXPECT_EQ(onDisk.value("saved_email").toString(), user.email);
        } else {
            // The key itself has to be gone, not just blank: the stale address stored above must
            // be removed by this sign-in.
            EXPECT_FALSE(onDisk.contains("saved_email"));
        }
        EXPECT_EQ(onDisk.value("hasSeenOnboarding"), QJsonValue(true));
        EXPECT_TRUE(shownBars.contains("Login successful!"));

        // The next login screen starts from what was stored; remember me is on either way.
        signOut();
        open(QStringLiteral("/login-screen"));
        // A fixed pause rather than a wait on the text: in the second round the expected text is
        // empty, which a field not yet filled would match at once. The pause gives a wrongly kept
        // address time to appear.
        spin(std::chrono::milliseconds(100));
        EXPECT_EQ(login()->emailField()->text(), remember ? user.email : QString());
        EXPECT_TRUE(login()->rememberMe());
        window.reset();
        signOut();
    }
}

TEST_F(AuthScreens, WrongPasswordTwiceLeavesOneErrorBarAndTheGoogleButtonSaysItIsUnavailable) {
    const kv::firebase::AuthUser user = signUpUser(QStringLiteral("wrongpw"));
    signOut();
    open(QStringLiteral("/login-screen"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        signIn(user.email, QStringLiteral("not-the-password"));
        // In the second round the first error bar may still be up, so the busy flag is what makes
        // this wait for the new answer. It works because the press raises that flag before it
        // returns.
        ASSERT_TRUE(spinUntil([&] { return !login()->isBusy() && !currentBar().isEmpty(); }));
    }
    spin(std::chrono::milliseconds(100));
    const QString message = currentBar();
    // Either text is right, depending on whether the service answers INVALID_PASSWORD or
    // INVALID_LOGIN_CREDENTIALS for a wrong password.
    EXPECT_TRUE(message == "Incorrect password. Please try again." ||
                message == "Invalid credentials. Please check your email and password.")
        << message.toStdString();
    // The second error has to take the place of the first, not line up behind it.
    EXPECT_EQ(messenger->queuedCount(), 0);
    EXPECT_TRUE(spinUntil([&] { return window->findChildren<kv::SnackBarWidget*>().size() == 1; }));
    ASSERT_TRUE(messenger->currentSnackBar()->actionButton());
    EXPECT_EQ(messenger->currentSnackBar()->actionButton()->text(), "Dismiss");
    // A bar with an action has no timer: it is still there after the usual 4 s would be up.
    spin(std::chrono::milliseconds(4500));
    EXPECT_EQ(currentBar(), message);
    QTest::mouseClick(messenger->currentSnackBar()->actionButton(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return currentBar().isEmpty(); }));

    // No Google sign-in on this platform: busy for a moment, then one notice saying so.
    const QJsonObject before = prefsOnDisk();
    // Emptied so that the exact comparison below covers this press alone and fails on a second
    // notice.
    shownBars.clear();
    QTest::mouseClick(login()->socialAuth()->button(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !login()->isBusy(); }));
    spin(std::chrono::milliseconds(100));
    EXPECT_EQ(shownBars, QStringList{"Google sign-in is not available on this device. Please use "
                                     "your email and password."});
    EXPECT_EQ(screens(), QStringList{"LoginScreen"});
    // Comparing the whole object catches any key written on this path, for example a saved address
    // or the onboarding mark.
    EXPECT_EQ(prefsOnDisk(), before);
}

TEST_F(AuthScreens, AUserSignedInWhenTheLoginScreenOpensRunsTheFlowOnce) {
    // There is no sign-out here on purpose: the session left by the sign-up is what the login
    // screen has to find.
    signUpUser(QStringLiteral("already"));
    LogCapture log;
    open(QStringLiteral("/login-screen"));
    ASSERT_TRUE(spinUntil([&] { return gateAlone(); }, std::chrono::seconds(20)));
    // The gate may be up before a repeated flow would show itself. Reading the counts at once
    // could see 1 just before it became 2.
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(log.count(QString::fromUtf8(kListenerLine)), 1);
    EXPECT_EQ(shownBars.count("Login successful!"), 1);
    EXPECT_EQ(top<AppGate>()->shell(), AppGate::Shell::viewer);
    // Nobody pressed a button: onboarding is not marked on this path.
    EXPECT_FALSE(prefsOnDisk().contains("hasSeenOnboarding"));
}

TEST_F(AuthScreens, AUserWithoutARecordStaysOnTheLoginScreenAfterOneFlow) {
    // The account can sign in, but it has no user record for the flow to find.
    accountWithoutDocument(QStringLiteral("norecord"));
    LogCapture log;
    open(QStringLiteral("/login-screen"));
    // The flow runs once, finds no record, and the gate shows its login screen; that screen
    // does not continue the same user again on its own.
    ASSERT_TRUE(spinUntil([&] { return gateAlone(); }, std::chrono::seconds(20)));
    // A repeat would come from the login screen inside the gate, which exists only once the flow
    // has ended, so the pause starts after the gate has appeared.
    spin(std::chrono::milliseconds(1500));
    EXPECT_EQ(log.count(QString::fromUtf8(kListenerLine)), 1);
    // The success bar is expected even though the record is missing, because the flow shows it
    // before the record has been read.
    EXPECT_EQ(shownBars.count("Login successful!"), 1);
    ASSERT_TRUE(top<AppGate>());
    EXPECT_EQ(top<AppGate>()->shell(), AppGate::Shell::login);
    EXPECT_TRUE(qobject_cast<LoginScreen*>(top<AppGate>()->child()));
}

TEST_F(AuthScreens, TheDemoViewerSignsInFromTheAppsLoginRouteIntoTheViewerShell) {
    const QString email = QStringLiteral("viewer@korvane.test");
    // The local cloud's demo account, as its default seed makes it.
    const QJsonObject account{{"email", email},
                              {"password", "viewer-pass-1"},
                              {"displayName", "Vera Viewer"},
                              {"role", "viewer"}};
    // The account has to exist before the form is used; an answer other than 200 ends the test
    // here instead of showing up later as a failed sign-in.
    ASSERT_EQ(admin("POST", "/seed", QJsonObject{{"users", QJsonArray{account}}}).status, 200);

    openWithAppRoutes(QStringLiteral("/login-screen"));
    ASSERT_TRUE(login()) << screens().join(",").toStdString();
    signIn(email, QStringLiteral("viewer-pass-1"));
    // Waits for the shell as well as for the gate, so a gate that has not settled on its shell yet
    // does not end the wait early.
    ASSERT_TRUE(
        spinUntil([&] { return gateAlone() && top<AppGate>()->shell() == AppGate::Shell::viewer; },
                  std::chrono::seconds(20)))
        << screens().join(",").toStdString() << " " << shownBars.join(" | ").toStdString();
    EXPECT_TRUE(qobject_cast<ViewerScreen*>(top<AppGate>()->child()));
    const std::optional<Users> user = scope->get<UserProvider>().currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email, email);
    // The seeded text "viewer" has to come back through the record as the enum value that also
    // selected the shell.
    EXPECT_EQ(user->role, UserRole::viewer);
    EXPECT_EQ(shownBars.count("Login successful!"), 1);
}

TEST_F(AuthScreens, SignUpAboveALoginScreenCreatesTheAccountAndLandsInTheGateAlone) {
    open(QStringLiteral("/login-screen"));
    LogCapture log;
    QPushButton* link = nullptr;
    // If several buttons carry this object name, the last one found is pressed.
    for (QPushButton* button : login()->findChildren<QPushButton*>("authLink")) link = button;
    ASSERT_TRUE(link);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return top<SignupScreen>() != nullptr; }));
    EXPECT_EQ(screens(), (QStringList{"LoginScreen", "SignupScreen"}));

    SignupScreen* signup = top<SignupScreen>();
    // The name's error shows above it while it is too short.
    typeInto(signup->nameField(), "Al");
    EXPECT_EQ(signup->nameError(), "Name must be at least 3 characters");
    EXPECT_TRUE(signup->nameErrorLabel()->isVisible());
    // Added to the "Al" already typed, this makes "Ali Moraa", which passes the minimum of three
    // characters and is the name expected in the account and the record below.
    typeInto(signup->nameField(), "i Moraa");
    EXPECT_EQ(signup->nameError(), std::nullopt);
    EXPECT_FALSE(signup->nameErrorLabel()->isVisible());

    const QString email = kv::test::CloudClients::uniqueEmail("signup");
    // The field keeps the spaces, so the press stops at the form's own check. No account may come
    // of it, or the second press with the same address would be refused as a duplicate. Name and
    // password stay filled in for that second press.
    typeInto(signup->emailField(), "  " + email + " ");
    typeInto(signup->passwordField(), kPassword);
    QTest::mouseClick(signup->signUpButton(), Qt::LeftButton);
    EXPECT_EQ(signup->emailField()->errorText(), "Please enter a valid email");  // untrimmed
    signup->emailField()->lineEdit()->clear();
    typeInto(signup->emailField(), email);
    QTest::mouseClick(signup->signUpButton(), Qt::LeftButton);

    ASSERT_TRUE(spinUntil([&] { return gateAlone(); }, std::chrono::seconds(20)));
    spin(std::chrono::milliseconds(300));
    // One flow, the sign-up screen's own: the covered login screen stayed out of it.
    EXPECT_EQ(log.count(QString::fromUtf8(kListenerLine)), 0);
    EXPECT_EQ(shownBars.count("Account created successfully!"), 1);
    EXPECT_EQ(shownBars.count("Login successful!"), 0);
    EXPECT_EQ(top<AppGate>()->shell(), AppGate::Shell::viewer);

    const auto account = cloud->auth->currentUser();
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->email, email);
    EXPECT_EQ(account->displayName, "Ali Moraa");
    // The record is read straight from the database under the account's uid, which proves that
    // account and record share one id, independently of what the provider holds.
    const auto document = runTask(FirestoreService(cloud->db).getDocument(account->uid));
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->value("displayName"), "Ali Moraa");
    EXPECT_EQ(document->value("role"), "viewer");
    EXPECT_EQ(scope->get<UserProvider>().currentUser()->uid, account->uid);
    const QJsonObject onDisk = prefsOnDisk();
    // Sign-up stores the address and marks onboarding as seen, as a sign-in by button with
    // remember me on does.
    EXPECT_EQ(onDisk.value("saved_email").toString(), email);
    EXPECT_EQ(onDisk.value("hasSeenOnboarding"), QJsonValue(true));

    // The same address again: the table's message, on a bar that stays until dismissed.
    signOut();
    window.reset();
    open(QStringLiteral("/signup-screen"));
    // Fetched again because resetting the window destroyed the earlier screen, and the old pointer
    // with it became unusable.
    signup = top<SignupScreen>();
    typeInto(signup->nameField(), "Ali Moraa");
    typeInto(signup->emailField(), email);
    typeInto(signup->passwordField(), kPassword);
    QTest::mouseClick(signup->signUpButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !signup->isBusy() && !currentBar().isEmpty(); }));
    EXPECT_EQ(currentBar(), "That email is already linked to an account.");
    ASSERT_TRUE(messenger->currentSnackBar()->actionButton());
    // A refused sign-up leaves the user on the form, with no gate opened.
    EXPECT_EQ(screens(), QStringList{"SignupScreen"});
}

TEST_F(AuthScreens, TheResetDialogSendsTheLinkThroughTheEmulator) {
    const kv::firebase::AuthUser user = signUpUser(QStringLiteral("reset"));
    signOut();
    open(QStringLiteral("/login-screen"));
    QPushButton* forgot = login()->findChild<QPushButton*>("forgotPassword");
    ASSERT_TRUE(forgot);
    QTest::mouseClick(forgot, Qt::LeftButton);
    ForgotPasswordDialog* dialog = nullptr;
    // The dialog may exist before it is shown, so the wait asks for both; typing and focus need a
    // visible widget.
    ASSERT_TRUE(spinUntil([&] {
        dialog = window->findChild<ForgotPasswordDialog*>();
        return dialog && dialog->isVisible();
    }));
    // It opens empty (not taken from the login screen) and with the focus in its input.
    EXPECT_TRUE(dialog->emailField()->text().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return dialog->emailField()->lineEdit()->hasFocus(); }));

    // An empty address is stopped in the dialog: the error appears under the input and sending
    // never starts.
    QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->emailField()->errorText(), "Please enter email");
    EXPECT_FALSE(dialog->isSending());

    typeInto(dialog->emailField(), user.email);
    QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
    // Checked with no spin in between, so the press itself has to enter the sending state. Cancel
    // is locked for as long as the request runs.
    EXPECT_TRUE(dialog->isSending());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    // The dialog is deleted on success, so the pointer taken above must not be used from here on.
    ASSERT_TRUE(spinUntil([&] { return window->findChild<ForgotPasswordDialog*>() == nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return currentBar() == "Reset link sent! Check your inbox."; }));
    EXPECT_EQ(messenger->currentSnackBar()->bar().icon, "check_circle");
    // Exactly one code: the press with an empty field issued none, and the valid press was sent
    // once.
    EXPECT_EQ(codesFor(user.email, "PASSWORD_RESET"), 1);
    EXPECT_EQ(screens(), QStringList{"LoginScreen"});
}

// The flow against stalled servers: the bar comes first, the record and the sync overlap,
// and a screen that goes away meanwhile gets no output but its busy function still runs.
TEST_F(AuthScreens, PostAuthFlowOverlapsItsWaitsAndEndsQuietlyForADiscardedScreen) {
    const kv::firebase::AuthUser user = signUpUser(QStringLiteral("flow"));
    // Each matching read is held for 2500 ms. That leaves time to see the other work begin and to
    // discard the screen before the record arrives.
    ASSERT_EQ(
        admin("POST", "/faults", {{"path", "/v1/projects/*"}, {"method", "GET"}, {"stallMs", 2500}})
            .status,
        200);
    // Clears the server's request log, so a manifest request found below must have been made after
    // this point.
    admin("DELETE", "/requests");
    // A screen without a listener of its own hosts the flow, which the test drives.
    open(QStringLiteral("/onboarding-welcome-screen"));
    QList<bool> busyCalls;
    QWidget* host = navigator->currentRoute()->content();
    // The flow gets a guarded pointer, which turns null when the window is reset, so it can tell
    // that its screen has gone. The busy function refers to a local list, so the flow has to
    // finish before this test returns.
    auto flow = AuthHelper::performPostAuthFlow(
        QPointer<QWidget>(host), user, [&](bool busy) { busyCalls.append(busy); }, false,
        scope->context());
    // Nothing has spun the event loop since the call, so the flow must run up to its first wait at
    // once, raising the busy state and showing the bar on the way.
    EXPECT_EQ(busyCalls, QList<bool>{true});
    EXPECT_EQ(currentBar(), "Login successful!");
    // While the record's read stalls, the library sync has already asked for its manifest.
    EXPECT_TRUE(spinUntil([&] {
        // Polls the server's log for the manifest's path, written percent-encoded inside the
        // query.
        const auto answer =
            admin("GET", "/requests?path=%2Ffile%2Fkorvane-public%2Flibrary%2Fversion.json");
        return !answer.json.value("requests").toArray().isEmpty();
    }));
    // The flow has not reached the gate yet, so the manifest was asked for while the flow was
    // still waiting. This check, together with the one above, is what shows the overlap.
    EXPECT_FALSE(gateAlone());
    window.reset();  // the screen goes away mid-flow
    // Drops the success bar already seen, so that anything found later was shown after the screen
    // had gone.
    shownBars.clear();
    // Runs the flow to its end without a host. The longer limit leaves room for the stalled reads.
    runTask(std::move(flow), std::chrono::seconds(30));
    EXPECT_EQ(busyCalls, (QList<bool>{true, false}));
    EXPECT_TRUE(shownBars.isEmpty());
    // The fault lives in the server, not in this test, and would go on stalling later reads.
    admin("DELETE", "/faults");
}

// The failure texts of the three forms and of the post-auth flow, each from a real cause: an
// answer of the emulator or devcloud, a service out of reach, a plugin or holder the host
// lacks. The sign-in codes' own messages are in auth_login_errors; the wrong password and
// the address already taken are above.
TEST_F(AuthScreens, EachFailureOfSignInSignUpResetAndThePostAuthFlowShowsItsText) {
    enum class Form { login, signup, reset };
    // These say what is broken before the form is used: the authentication service, the write of
    // the user document, the plugin itself, or nothing, where the real service's refusal is the
    // failure under test.
    enum class Fault { unreachable, userDocumentRefused, noAuthPlugin, none };
    const QString commit = QStringLiteral("/v1/projects/%1/databases/(default)/documents:commit")
                               .arg(cloud->env.projectId);
    const QString offlineText =
        "[firebase_auth/network-request-failed] A network error (such as timeout, interrupted "
        "connection or unreachable host) has occurred.";
    struct Case {
        const char* name;
        Form form;
        Fault fault;
        QStringList bars;  // every bar shown, in order
    };
    const Case cases[] = {
        {"sign-up while the service is unreachable",
         Form::signup,
         Fault::unreachable,
         {"Signup failed. Please try again."}},
        {"sign-up whose user document the server refuses",
         Form::signup,
         Fault::userDocumentRefused,
         {"Signup failed: [cloud_firestore/unavailable] injected failure"}},
        {"sign-in on a host without the authentication plugin",
         Form::login,
         Fault::noAuthPlugin,
         {"Login failed: MissingPluginException(No implementation found for Firebase "
          "Authentication on this platform)"}},
        {"reset for an address without an account",
         Form::reset,
         Fault::none,
         {"Error: [firebase_auth/user-not-found] There is no user record corresponding to this "
          "identifier. The user may have been deleted."}},
        {"reset while the service is unreachable",
         Form::reset,
         Fault::unreachable,
         {"Error: " + offlineText}},
    };
    // A copy, not a reference: two of the faults overwrite the authentication service, and each
    // round starts by putting this copy back.
    const ScreenContext::Services original = services();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services() = original;
        QString email = kv::test::CloudClients::uniqueEmail("fails");
        // The login case needs an existing account, made here while the services still work.
        // Sign-up and reset keep the unused address; for the reset without a fault, the missing
        // account is the very cause of the error.
        if (c.form == Form::login) {
            email = signUpUser(QStringLiteral("fails")).email;
            signOut();
        }
        std::shared_ptr<kv::firebase::RestAuthentication> offline;
        auto& registry = kv::PluginRegistry::instance();
        switch (c.fault) {
            case Fault::unreachable: {
                kv::firebase::AuthConfig config = cloud->authConfig();
                // Nothing is expected to listen on port 1 of the loopback address, so calls fail
                // as network errors without leaving the machine.
                config.identityToolkit = "http://127.0.0.1:1/identitytoolkit.googleapis.com/v1";
                config.secureToken = "http://127.0.0.1:1/securetoken.googleapis.com/v1";
                // A folder of its own keeps this client's session apart from the one the fixture's
                // client uses.
                config.sessionFolder = folder() + "/offline-session";
                offline = std::make_shared<kv::firebase::RestAuthentication>(cloud->core, config);
                // The client is replaced both in the registry and in the services, so neither way
                // of reaching it leads back to the working one.
                registry.provide<kv::firebase::Authentication>(offline);
                services().authentication = offline;
                break;
            }
            case Fault::userDocumentRefused:
                // Only the POST that commits documents is refused, so the account itself is
                // created and the failure comes at the user document. The 503 is what shows up as
                // "unavailable" in the expected bar.
                ASSERT_EQ(admin("POST", "/faults",
                                {{"path", commit}, {"method", "POST"}, {"status", 503}})
                              .status,
                          200);
                break;
            case Fault::noAuthPlugin:
                // The reset empties the whole registry, so the database and the connectivity
                // monitor are provided again and authentication alone is missing.
                registry.reset();
                registry.provide<kv::firebase::Firestore>(cloud->db);
                registry.provide<kv::ConnectivityMonitor>(connectivity);
                services().authentication = nullptr;
                break;
            case Fault::none:
                break;
        }
        shownBars.clear();
        open(c.form == Form::signup ? QStringLiteral("/signup-screen")
                                    : QStringLiteral("/login-screen"));
        // Each form sets its own test for being finished. The guarded pointers make a screen or
        // dialog that has been deleted count as finished, where a plain pointer would dangle.
        std::function<bool()> idle;
        if (c.form == Form::login) {
            QPointer<LoginScreen> screen(login());
            signIn(email, kPassword);
            idle = [screen] { return !screen || !screen->isBusy(); };
        } else if (c.form == Form::signup) {
            QPointer<SignupScreen> signup(top<SignupScreen>());
            typeInto(signup->nameField(), "Ann Fails");
            typeInto(signup->emailField(), email);
            typeInto(signup->passwordField(), kPassword);
            QTest::mouseClick(signup->signUpButton(), Qt::LeftButton);
            idle = [signup] { return !signup || !signup->isBusy(); };
        } else {
            QTest::mouseClick(login()->findChild<QPushButton*>("forgotPassword"), Qt::LeftButton);
            QPointer<ForgotPasswordDialog> dialog;
            ASSERT_TRUE(spinUntil([&] {
                dialog = window->findChild<ForgotPasswordDialog*>();
                return dialog && dialog->isVisible();
            }));
            typeInto(dialog->emailField(), email);
            QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
            idle = [dialog] { return !dialog || !dialog->isSending(); };
        }
        // The busy state and the bar may change in either order, so both are awaited. Accepting
        // more bars than expected leaves a surplus one to the exact comparison below, which
        // reports it.
        EXPECT_TRUE(spinUntil([&] { return idle() && shownBars.size() >= c.bars.size(); },
                              std::chrono::seconds(20)));
        // Gives a second, unwanted bar time to appear before the lists are compared.
        spin(std::chrono::milliseconds(300));
        EXPECT_EQ(shownBars, c.bars) << shownBars.join(" | ").toStdString();
        // Nothing went on to the role gate; a failed reset leaves its dialog open to try again.
        EXPECT_FALSE(gateAlone()) << screens().join(",").toStdString();
        if (c.form == Form::reset) {
            EXPECT_TRUE(window->findChild<ForgotPasswordDialog*>());
        }

        window.reset();
        // The working client goes back into the registry before the sign-out. The services are put
        // back at the top of the next round, and after the loop for the last one.
        registry.provide<kv::firebase::Authentication>(cloud->auth);
        admin("DELETE", "/faults");
        signOut();
    }
    services() = original;
}

}  // namespace
