// Onboarding left by "Skip" part way through: the sign-up form, then the login screen.

#include "tests/journeys/support/journey.h"

namespace kv::journey {

TEST_F(Journey, OnboardingSkipped) {
    launch();
    waitForRoute(QStringLiteral("/onboarding-welcome-screen"));
    clickButton(QStringLiteral("Next"));
    snap(QStringLiteral("onboarding-2"));
    clickButton(QStringLiteral("Skip"));
    waitForRoute(QStringLiteral("/signup-screen"));
    settle(500ms);
    snap(QStringLiteral("skipped"));
    clickButton(QStringLiteral("Sign In"));
    waitForRoute(QStringLiteral("/login-screen"));
    snap(QStringLiteral("login"));
    signIn(viewer);
    ASSERT_TRUE(waitFor(QStringLiteral("trendingRow"), 60s));
    snap(QStringLiteral("home"));
}

}  // namespace kv::journey
