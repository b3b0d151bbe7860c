// A newcomer's first launch: the splash, the four onboarding pages, signing up, home with its
// posters, signing out, a wrong password, then the viewer's own account.

#include <QAbstractButton>
#include <QLabel>

#include "tests/journeys/support/journey.h"

namespace kv::journey {

TEST_F(Journey, FirstLaunch) {
    launch();
    snap(QStringLiteral("splash"));

    waitForRoute(QStringLiteral("/onboarding-welcome-screen"));
    for (int page = 1; page <= 3; ++page) {
        snap(QStringLiteral("onboarding-%1").arg(page));
        clickButton(QStringLiteral("Next"));
    }
    snap(QStringLiteral("onboarding-4"));
    clickButton(QStringLiteral("Get Started"));
    settle(600ms);
    snap(QStringLiteral("after-onboarding"));

    // A new account, typed into the sign-up form.
    if (route() != QLatin1String("/signup-screen")) {
        waitForRoute(QStringLiteral("/login-screen"));
        clickButton(QStringLiteral("Sign Up"));
    }
    waitForRoute(QStringLiteral("/signup-screen"));
    const QString email = QStringLiteral("newcomer-%1@korvane.test").arg(ns.section(u'-', -1));
    typeInto(waitFor(QStringLiteral("signupName")), QStringLiteral("Nia Newcomer"));
    typeInto(waitFor(QStringLiteral("signupEmail")), email);
    typeInto(waitFor(QStringLiteral("signupPassword")), QStringLiteral("Newcomer-Pass-1"));
    snap(QStringLiteral("sign-up-typed"));
    click(QStringLiteral("signUpButton"));
    ASSERT_TRUE(waitFor(QStringLiteral("ViewerScreen"), 60s));
    ASSERT_TRUE(waitFor(QStringLiteral("trendingRow"), 60s));
    settle(1500ms);
    snap(QStringLiteral("home-signed-up"));

    // Out again from the profile.
    click(QStringLiteral("profileAvatar"));
    waitForRoute(QStringLiteral("/profile-screen"));
    snap(QStringLiteral("profile"));
    QWidget* logout = waitFor(QStringLiteral("profileLogout"));
    ASSERT_TRUE(wheelUntilVisible(logout));
    click(logout);
    click(QStringLiteral("logoutConfirm"));
    waitForRoute(QStringLiteral("/login-screen"));
    snap(QStringLiteral("signed-out"));

    // A wrong password says so, and the message goes once the right one signs in.
    typeInto(waitFor(QStringLiteral("loginEmail")), viewer.email);
    typeInto(waitFor(QStringLiteral("loginPassword")), QStringLiteral("not-the-password"));
    click(QStringLiteral("signInButton"));
    ASSERT_TRUE(waitUntil([&] {
        return snackBar() == QLatin1String("Incorrect password. Please try again.");
    })) << "shown: "
        << snackBar().toStdString();
    snap(QStringLiteral("wrong-password"));

    signIn(viewer);
    ASSERT_TRUE(waitFor(QStringLiteral("trendingRow"), 60s));
    settle(1500ms);
    snap(QStringLiteral("home-viewer"));
    EXPECT_NE(snackBar(), QStringLiteral("Incorrect password. Please try again."));
    openTab(QStringLiteral("Movies"));
    snap(QStringLiteral("movies-tab"));
    EXPECT_NE(snackBar(), QStringLiteral("Incorrect password. Please try again."));
}

}  // namespace kv::journey
