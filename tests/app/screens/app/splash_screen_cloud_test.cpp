// The splash screen's sequence and routing against the Authentication emulator and
// devcloud, with the real user holder, boxes and preferences in a temporary folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/gates/app_gate.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/app/splash/fade_page_route.h"
#include "app/screens/app/splash/splash_logo.h"
#include "app/screens/app/splash/splash_screen.h"
#include "app/services/box_service.h"
#include "tests/app/screens/app/auth_screen_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/controls/progress_ring.h"
#include "toolkit/ui/overlays/alert_dialog.h"
#include "toolkit/ui/overlays/dialog_route.h"

using kv::test::LogCapture;
using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;

namespace {

// Runs the splash in a real window and checks where it leads, how long it stays and what it logs.
// The fixture opens the route, watches the navigator for the first stack without the splash, and
// keeps that screen's class and the elapsed time. The tests set up preferences, the signed-in
// user, the cached record, connectivity or faults before opening, because the sequence starts with
// the route. Log captures are also created before opening, so their counts cover the whole run. A
// test that opens the splash more than once drops the window between runs.
struct FakeRemoteConfig : RemoteConfig {
    QString latest;
    QCoro::Task<void> setConfigSettings(std::chrono::seconds, std::chrono::seconds) override {
        co_return;
    }
    QCoro::Task<bool> fetchAndActivate() override { co_return true; }
    QString getString(const QString& key) const override {
        // Only the version key has a value; any other key reads as a null string.
        return key == "latest_version" ? latest : QString();
    }
    bool getBool(const QString&) const override { return false; }
};

class Splash : public kv::test::AuthScreenFixture {
protected:
    // Opens the splash and waits until it has handed over to another screen; answers that
    // screen's class and how long after opening the splash went.
    QString runSplash(std::chrono::seconds limit = std::chrono::seconds(20)) {
        QElapsedTimer clock;
        // Started before the route opens, so the measured time includes the opening itself.
        clock.start();
        QString first;
        open(QStringLiteral("/splash-screen"));
        const QMetaObject::Connection watching =
            QObject::connect(navigator, &kv::Navigator::routesChanged, navigator, [&] {
                const QStringList now = screens();
                // Only the first handover counts: the login screen may move on to the gate by
                // itself, and that later change must not overwrite the result. An empty stack is
                // skipped because last() needs an element.
                if (first.isEmpty() && !now.contains("SplashScreen") && !now.isEmpty()) {
                    first = now.last();
                    elapsedMs = clock.elapsed();
                }
            });
        // A non-fatal check, since gtest's fatal ones need a void function. On a timeout the empty
        // string goes back to the caller, whose comparison then fails too.
        EXPECT_TRUE(spinUntil([&] { return !first.isEmpty(); }, limit)) << "the splash stayed";
        // The lambda holds references to locals of this call, so it must be disconnected before
        // they go out of scope.
        QObject::disconnect(watching);
        return first;
    }
    void markOnboardingSeen() { runTask(prefs->setBool("hasSeenOnboarding", true)); }
    UserProvider& users() { return scope->get<UserProvider>(); }

    // Milliseconds from opening to the handover, -1 before the first one. It is written only when
    // a handover is seen, so read it after runSplash() has answered a screen.
    qint64 elapsedMs = -1;
};

TEST_F(Splash, RoutesByOnboardingTheSignedInUserAndTheCachedRecord) {
    struct Case {
        const char* name;
        bool seenOnboarding;
        bool signedIn;
        bool cachedRecord;
        const char* expected;
    };
    // The expected values are class names as screens() lists them. In the last row the record is
    // synced while the user is signed in, then the user signs out, so the splash meets a record
    // without its owner.
    const Case cases[] = {
        {"first run, whoever is signed in", false, true, true, "OnboardingWelcomeScreen"},
        {"signed in with a cached record", true, true, true, "AppGate"},
        {"signed in, the record synced in time", true, true, false, "AppGate"},
        {"a cached record without a signed-in user", true, false, true, "LoginScreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preferences outlive a pass of the loop; without this the onboarding flag of one case
        // would leak into the next.
        runTask(prefs->clear());
        if (c.seenOnboarding) markOnboardingSeen();
        // Even the signed-out case needs a user first, as the record is synced by uid.
        const kv::firebase::AuthUser user = signUpUser(QStringLiteral("splash"));
        if (c.cachedRecord) {
            ASSERT_TRUE(runTask(users().syncUser(user.uid)).has_value());
        } else {
            // Removes the record a previous case left, so that this one has to go to the server.
            runTask(users().clearUser());
        }
        if (!c.signedIn) signOut();
        // Created after the setup, whose own sync must not add to the counts below.
        LogCapture log;
        EXPECT_EQ(runSplash(), c.expected);
        // The splash shows for at least the minimum, whatever the path.
        EXPECT_GE(elapsedMs, 800);
        // Converted to QString so that the text is compared and not the pointers.
        if (QString(c.expected) == "AppGate") {
            ASSERT_TRUE(spinUntil([&] { return gateAlone(); }));
            EXPECT_TRUE(qobject_cast<FadePageRoute*>(navigator->currentRoute()));
            EXPECT_EQ(top<AppGate>()->shell(), AppGate::Shell::viewer);
            // Both cases end at the gate, so only the log line tells the cached path from the
            // server path.
            EXPECT_EQ(log.count(c.cachedRecord ? "⚡ Auth: Found cached user, skipping sync"
                                               : "✅ User synced from server"),
                      1);
        }
        if (!c.signedIn) {
            EXPECT_EQ(log.count("👤 No Firebase user"), 1);
            // The orphaned record must be gone from the holder's memory and, as the next check
            // reads, from the box.
            EXPECT_EQ(users().currentUser(), std::nullopt);
            EXPECT_EQ(runTask(BoxService(store()).get<Users>("userBox", "currentUser")),
                      std::nullopt);
        }
        // What the background tasks found and did.
        EXPECT_TRUE(
            spinUntil([&] { return log.contains("✅ Offline prep complete: onboarding="); }));
        EXPECT_TRUE(log.contains(c.seenOnboarding ? "✅ Prefs: onboarding=true, darkTheme=null"
                                                  : "✅ Prefs: onboarding=false, darkTheme=null"));
        // Waited for, since the fetch runs in the background and may fail after the handover.
        EXPECT_TRUE(spinUntil([&] { return log.contains("⚠️ Config fetch failed: "); }));
        // The window goes before the sign-out, so no open screen reacts to it.
        window.reset();
        signOut();
    }
}

// With the cached record cleared, the splash has to read from the server. One GET is held for 7 s
// against the 5 s bound, so the splash gives up first; the count of 1 lets the login screen's
// later read through.
TEST_F(Splash, ALateSyncLeadsToTheLoginScreen) {
    markOnboardingSeen();
    const kv::firebase::AuthUser user = signUpUser(QStringLiteral("latesync"));
    runTask(users().clearUser());
    // Only the splash's own read of the record stalls past its 5 s bound.
    ASSERT_EQ(
        admin("POST", "/faults",
              {{"path", "/v1/projects/*"}, {"method", "GET"}, {"stallMs", 7000}, {"count", 1}})
            .status,
        200);
    LogCapture log;
    EXPECT_EQ(runSplash(std::chrono::seconds(30)), "LoginScreen");
    EXPECT_GE(elapsedMs, 5000);
    EXPECT_EQ(log.count("⚠️ Auth sync failed (likely offline): "), 1);
    // The login screen then continues the signed-in user by itself, and the stalled read
    // ends before the holders go.
    EXPECT_TRUE(spinUntil([&] { return gateAlone(); }, std::chrono::seconds(20)));
    // The splash gives up at about 5 s and the stalled read ends at about 7 s, so 3 s more covers
    // the remaining 2.
    spin(std::chrono::milliseconds(3000));
    // Clears the fault rule on the shared server, so nothing of it reaches another test.
    admin("DELETE", "/faults");
}

TEST_F(Splash, AUserHolderThatCannotLoadOffersRetry) {
    markOnboardingSeen();
    // A folder where the user box's file belongs: the box cannot open.
    ASSERT_TRUE(QDir().mkpath(boxFilePath("userBox")));
    LogCapture log;
    open(QStringLiteral("/splash-screen"));
    auto* splash = top<SplashScreen>();
    ASSERT_TRUE(spinUntil([&] { return splash->hasError(); }));
    EXPECT_EQ(splash->status(), "Connection error. Please retry.");
    EXPECT_TRUE(splash->retryButton()->isVisible());
    EXPECT_FALSE(splash->progressRing()->isVisible());
    EXPECT_EQ(log.count("❌ UserProvider init failed: "), 1);
    EXPECT_EQ(log.count("❌ Initialization error: "), 1);
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // With the logo near the top of its animation, where it is fully drawn.
    ASSERT_TRUE(spinUntil([&] { return splash->logo()->value() > 0.9; }));
    EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/splash-error-420.png")));

    // Offline, the message says so.
    connectivity->setConnectivity({kv::ConnectionKind::none});
    QTest::mouseClick(splash->retryButton(), Qt::LeftButton);
    // The second log line is awaited before hasError(), which could still be true from the first
    // attempt.
    ASSERT_TRUE(spinUntil([&] { return log.count("❌ Initialization error: ") == 2; }));
    ASSERT_TRUE(spinUntil([&] { return splash->hasError(); }));
    EXPECT_EQ(splash->status(), "Offline mode - Tap retry to continue");
    EXPECT_EQ(log.count("⚠️ Skipping update check (offline)"), 0);

    // With the box readable again, Retry runs the whole sequence and moves on.
    ASSERT_TRUE(QDir(boxFilePath("userBox")).removeRecursively());
    connectivity->setConnectivity({kv::ConnectionKind::wifi});
    QTest::mouseClick(splash->retryButton(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return screens() == QStringList{"LoginScreen"}; }));
    // One start for the opening and one for each of the two Retry clicks.
    EXPECT_EQ(log.count("🚀 Splash: Starting initialization..."), 3);
}

TEST_F(Splash, TheOfflineBadgeFollowsDistinctReports) {
    markOnboardingSeen();
    LogCapture log;
    open(QStringLiteral("/splash-screen"));
    auto* splash = top<SplashScreen>();
    ASSERT_TRUE(splash);
    EXPECT_FALSE(splash->offlineBadge()->isVisible());
    connectivity->setConnectivity({kv::ConnectionKind::none});
    // The same report again: the single log line below shows that a repeat is dropped.
    connectivity->setConnectivity({kv::ConnectionKind::none});
    const QWidget* badge = splash->offlineBadge();
    EXPECT_TRUE(badge->isVisible());
    // Sized to its text once it shows, and centred at the top.
    EXPECT_EQ(badge->size(), badge->sizeHint());
    // For example, a badge 100 wide on a splash 420 wide sits at x = (420 - 100) / 2 = 160.
    EXPECT_EQ(badge->pos(), QPoint((splash->width() - badge->width()) / 2, 16));
    EXPECT_EQ(log.count("📱 Went offline"), 1);
    connectivity->setConnectivity({kv::ConnectionKind::wifi});
    EXPECT_FALSE(splash->offlineBadge()->isVisible());
    EXPECT_EQ(log.count("🌐 Back online"), 1);
    // Lets the sequence finish before the fixture is torn down.
    ASSERT_TRUE(spinUntil([&] { return top<SplashScreen>() == nullptr; }));
}

TEST_F(Splash, AnAcceptedUpdateHoldsTheSplashAndADismissedOneGoesOn) {
    markOnboardingSeen();
    auto config = std::make_shared<FakeRemoteConfig>();
    config->latest = "9.0.0";
    // Both replacements must be in place before the splash opens: 9.0.0 offered against 1.0.0
    // installed is what brings up the dialog.
    services().update.remoteConfig = config;
    services().update.packageInfo = [] { return PackageInfo{"korvane", "app.korvane", "1.0.0"}; };

    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "dismissed");
        LogCapture log;
        open(QStringLiteral("/splash-screen"));
        kv::AlertDialog* dialog = nullptr;
        // The poll also stores the dialog it finds, so the pointer is set once the wait succeeds.
        ASSERT_TRUE(spinUntil([&] { return (dialog = window->findChild<kv::AlertDialog*>()); }));
        if (accept) {
            QPushButton* now = nullptr;
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == "Update Now") now = button;
            ASSERT_TRUE(now);
            QTest::mouseClick(now, Qt::LeftButton);
            auto* splash = top<SplashScreen>();
            ASSERT_TRUE(
                spinUntil([&] { return splash && splash->status() == "Installing update..."; }));
            // Longer than the 800 ms minimum, so a sequence that had gone on would have left the
            // splash by now.
            spin(std::chrono::milliseconds(1500));
            EXPECT_EQ(screens(), QStringList{"SplashScreen"});
            EXPECT_FALSE(splash->progressRing()->isVisible());
            EXPECT_EQ(splash->versionLabel()->text(), "Version 1.0.0");
            EXPECT_EQ(log.count("⏸️ User waiting for update, stopping navigation"), 1);
        } else {
            // A tap outside dismisses the optional dialog: the sequence must not wait for ever.
            auto* route = window->findChild<kv::DialogRoute*>();
            ASSERT_TRUE(route);
            // A point in the route's corner, clear of the dialog, so the click lands on the area
            // around it.
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
            EXPECT_TRUE(spinUntil([&] { return screens() == QStringList{"LoginScreen"}; }));
            EXPECT_EQ(log.count("✅ Proceeding to app, update result: UpdateResult.userDeclined"),
                      1);
        }
        // The accepted pass leaves its splash waiting; dropping the window gives the next pass a
        // fresh one.
        window.reset();
    }
}

}  // namespace
