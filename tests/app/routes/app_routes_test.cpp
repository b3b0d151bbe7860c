/*
 * Checks the route table, the details routes made on request, the developer gate and the app
 * window's start-up. The cases about tables and single screens build them directly, while those
 * that navigate take an app whose splash has already handed over, so the stack starts with one
 * known route. Pushes there are detached and run on the event loop, so a test spins before it
 * checks their outcome. The start-up cases make the app themselves and watch how the sync callback
 * and the splash fit together.
 */
#include "app/routes/app_routes.h"

#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QLabel>

#include "app/constants/app_theme.h"
#include "app/core/app_scope.h"
#include "app/gates/app_gate.h"
#include "app/gates/dev_gate.h"
#include "app/providers/catalogue/app_metadata_provider.h"
#include "app/providers/ui/app_theme_provider.h"
#include "app/providers/user/user_provider.h"
#include "app/screens/app/onboarding/onboarding_welcome_screen.h"
#include "app/screens/app/splash/splash_screen.h"
#include "app/screens/viewer/series_details/series_details_screen.h"
#include "platform/async/async.h"
#include "tests/app/core/app_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

using kv::test::AppTestEnv;
using kv::test::spinUntil;

// The class a screen is; stand-ins keep their namespace, so a real screen is told apart.
QString screenType(const QWidget* screen) {
    // A name without a screen then fails as a readable text mismatch instead of a crash on a null
    // pointer.
    if (!screen) return QStringLiteral("(none)");
    // className() gives the qualified name, which keeps admin::AnalyticsScreen apart from
    // owner::AnalyticsScreen. A class without Q_OBJECT would report its nearest base that has it.
    return QString::fromLatin1(screen->metaObject()->className());
}

// Bottom of the stack first, so last() is the page on top. A route without a name adds an empty
// string, so the length still equals the number of routes.
QStringList stackNames(const KorvaneApp& app) {
    QStringList names;
    for (kv::Route* route : app.navigator()->routes()) names << route->settings().name;
    return names;
}

class Routes : public ::testing::Test {
protected:
    void SetUp() override { AppTestEnv::instance().registerFirebase(); }

    // The app once its splash has replaced itself by the first-run onboarding (offline,
    // nobody signed in), so that nothing moves under the routes a test pushes.
    static std::unique_ptr<KorvaneApp> appPastTheSplash() {
        auto app = kv::test::makeAppWindow();
        // EXPECT, since ASSERT cannot return from a function with a result. After a timeout the
        // failure is recorded and the test still gets its app.
        EXPECT_TRUE(
            spinUntil([&] { return kv::test::topScreen<OnboardingWelcomeScreen>(*app) != nullptr; },
                      std::chrono::seconds(20)));
        return app;
    }
};

// The rows stand in the table's own order, so they serve both the check of each screen's class and
// the check of the order.
TEST_F(Routes, TheTwentyOneNamedRoutesInOrderWithTheirScreens) {
    const std::pair<const char*, const char*> expected[] = {
        {"/dev", "DevGate"},
        {"/splash-screen", "SplashScreen"},
        {"/signup-screen", "SignupScreen"},
        {"/onboarding-welcome-screen", "OnboardingWelcomeScreen"},
        {"/login-screen", "LoginScreen"},
        {"/home-screen", "HomeScreen"},
        {"/search-screen", "SearchScreen"},
        {"/movie-details-screen", "MovieDetailsScreen"},
        {"/series-details-screen", "SeriesDetailsScreen"},
        {"/video-player-screen", "VideoPlayerScreen"},
        {"/profile-screen", "ProfileScreen"},
        {"/payment-screen", "PaymentScreen"},
        {"/collections-screen", "CollectionsScreen"},
        {"/collection-details-screen", "CollectionDetailsScreen"},
        {"/series-screen", "SeriesScreen"},
        {"/movies-screen", "MoviesScreen"},
        {"/admin-upload-screen", "UploadScreen"},
        {"/movie-upload-screen", "MovieUploadScreen"},
        {"/series-upload-screen", "SeriesUploadScreen"},
        {"/collection-upload-screen", "CollectionUploadScreen"},
        {"/analytics-insights-screen", "admin::AnalyticsScreen"},
    };
    AppScope scope;
    QStringList names;
    for (const auto& [name, type] : expected) {
        names << QString::fromLatin1(name);
        // The built screen is a temporary that lives to the end of this statement, long enough for
        // its class to be read, and is gone before the next one is built.
        EXPECT_EQ(screenType(AppRoutes::buildScreen(QString::fromLatin1(name)).get()), type)
            << name;
    }
    // Comparing the whole list catches a route that was added, dropped or moved, which the
    // look-ups above would let pass.
    EXPECT_EQ(AppRoutes::routes().names(), names);
    EXPECT_FALSE(AppRoutes::routes().contains(QStringLiteral("/")));
    // Equal addresses show that each call hands out the same table and not a fresh copy.
    EXPECT_EQ(&AppRoutes::routes(), &AppRoutes::routes());
}

TEST_F(Routes, TheShellsTitledPagesCarryTheirTitleAndText) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> build;
        const char* type;
        const char* title;
        const char* text;
    };
    using AppRoutes::ShellPage;
    // The inner lambda copies the page value because it runs later from the loop, when this call's
    // parameter no longer exists.
    const auto page = [](ShellPage which) {
        return [which] { return AppRoutes::buildShellPage(which); };
    };
    const Case cases[] = {
        {"the route", [] { return AppRoutes::buildScreen("/analytics-insights-screen"); },
         "admin::AnalyticsScreen", "Analytics", "Analytics content here"},
        {"admin support", page(ShellPage::adminSupport), "admin::SupportScreen", "Support",
         "Support content here"},
        {"owner analytics", page(ShellPage::ownerAnalytics), "owner::AnalyticsScreen", "Analytics",
         "Analytics content here"},
        {"owner management", page(ShellPage::ownerManagement), "owner::ManagementScreen",
         "Management", "Management content here"},
        {"owner settings", page(ShellPage::ownerSettings), "owner::SettingsScreen", "Settings",
         "Settings content here"},
    };
    // Filled in the order of the cases: index 0 is the upload shell's page, 1 to 4 are the others.
    // A failed ASSERT leaves the test, so the checks after the loop find all five.
    QList<QColor> colours;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> screen = c.build();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screenType(screen.get()), c.type);
        screen->resize(800, 600);
        screen->show();
        auto* bar = screen->findChild<QLabel*>(QStringLiteral("appBarTitle"));
        auto* body = screen->findChild<QLabel*>(QStringLiteral("pageText"));
        ASSERT_TRUE(bar && body);
        EXPECT_EQ(bar->text(), c.title);
        EXPECT_EQ(body->text(), c.text);
        EXPECT_EQ(body->alignment(), Qt::AlignCenter);
        // Polishing settles the label's palette under the current style, so the colour is read
        // after that and not before.
        body->ensurePolished();
        colours.append(body->palette().color(QPalette::WindowText));
    }
    // Only the upload shell's analytics page writes in red; the others in the text colour.
    EXPECT_EQ(colours[0], QColor(0xF4, 0x43, 0x36));
    // Index 1 is the reference for the plain text colour, so its second check compares it with
    // itself and matters from index 2 on.
    for (qsizetype i = 1; i < colours.size(); ++i) {
        EXPECT_NE(colours[i], colours[0]) << i;
        EXPECT_EQ(colours[i], colours[1]) << i;
    }
}

// A name is cut at its "?" or "#" before the comparison: "/movie-details-screen?id=m1" counts as
// "/movie-details-screen". What remains must match exactly, so a further segment, other letter
// case or a lost leading slash gives no route. "/search-screen?q" is refused too, although
// "/search-screen" is in the table, because this rule serves the details screens.
TEST_F(Routes, TheDetailsRuleComparesOnlyThePathAndKeepsTheRequestAsItIs) {
    struct Case {
        const char* name;
        QVariant arguments;
        const char* screen;  // null: no route
    };
    const Case cases[] = {
        {"/movie-details-screen?id=m1", {}, "MovieDetailsScreen"},
        {"/series-details-screen?season=2", QStringLiteral("s1"), "SeriesDetailsScreen"},
        {"/collection-details-screen?x", QStringLiteral("c1"), "CollectionDetailsScreen"},
        {"/collection-details-screen#top", QStringLiteral("c1"), "CollectionDetailsScreen"},
        {"/search-screen?q", {}, nullptr},
        {"/movie-details-screen/more?id=1", {}, nullptr},
        {"/Movie-Details-Screen?id=1", {}, nullptr},
        {"movie-details-screen?id=1", {}, nullptr},
        {"", QStringLiteral("m1"), nullptr},
    };
    AppScope scope;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kv::RouteSettings request{QString::fromLatin1(c.name), c.arguments};
        std::unique_ptr<kv::Route> route = AppRoutes::onGenerateRoute(request);
        ASSERT_EQ(route != nullptr, c.screen != nullptr);
        // A refused name has been confirmed as a null route by now, and there is nothing further
        // to read from it.
        if (!route) continue;
        EXPECT_TRUE(route->opaque());
        // The route keeps the full requested name, query included, and the arguments unchanged.
        // The cut path serves the match and is not stored.
        EXPECT_EQ(route->settings().name, request.name);
        EXPECT_EQ(route->settings().arguments, request.arguments);
    }
}

TEST_F(Routes, DetailsNamesWithAQueryOpenTheirScreenOrFallBackWithoutAnId) {
    auto app = appPastTheSplash();
    kv::Navigator* navigator = app->navigator();

    // Detached, so the test goes on at once and does not wait for the push's task to end.
    kv::detach(QStringLiteral("push"),
               navigator->pushNamed(QStringLiteral("/series-details-screen?season=2"),
                                    QStringLiteral("s1")));
    // The id "s1" comes from the arguments. Waiting for it as well as for the screen's type shows
    // that the argument reached the screen.
    ASSERT_TRUE(spinUntil([&] {
        auto* details = kv::test::topScreen<SeriesDetailsScreen>(*app);
        return details && details->titleId() == "s1";
    }));
    EXPECT_EQ(navigator->currentRoute()->settings().name, "/series-details-screen?season=2");
    // The catalogue holds no such series: the screen leaves, once.
    ASSERT_TRUE(spinUntil([&] { return navigator->routes().size() == 1; }));

    // The query is read by nobody: without an argument the screen has no id.
    kv::detach(QStringLiteral("push"),
               navigator->pushNamed(QStringLiteral("/movie-details-screen?id=m1")));
    ASSERT_TRUE(
        spinUntil([&] { return navigator->currentRoute()->settings().name == "/movies-screen"; }));
    // Two names and not three: the details screen gave up its place to the movies grid instead of
    // staying beneath it.
    EXPECT_EQ(stackNames(*app), (QStringList{"/onboarding-welcome-screen", "/movies-screen"}));

    // Captured from here on, so the count below covers this one push and none of the earlier ones.
    kv::test::LogCapture log;
    kv::detach(QStringLiteral("push"), navigator->pushNamed(QStringLiteral("/search-screen?q")));
    // A refused push changes nothing that could be waited for, so the loop gets a fixed time
    // before the log and the unchanged stack are checked.
    kv::test::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(log.count(QStringLiteral("Navigator: no route for \"/search-screen?q\"")), 1);
    EXPECT_EQ(navigator->routes().size(), 2);
}

TEST_F(Routes, GotoAppGateFromThreeDeepWithADialogOpenLeavesTheGateAlone) {
    auto app = appPastTheSplash();
    kv::Navigator* navigator = app->navigator();
    kv::detach(QStringLiteral("push"), navigator->pushNamed(QStringLiteral("/home-screen")));
    kv::detach(QStringLiteral("push"), navigator->pushNamed(QStringLiteral("/movies-screen")));
    // Turns null by itself when the label is destroyed, which is how the wait further down sees
    // that the dialog is really gone.
    QPointer<QWidget> dialogBody;
    kv::detach(QStringLiteral("dialog"), kv::showDialog(navigator, [&](const kv::RouteSettings&) {
                   auto body = std::make_unique<QLabel>(QStringLiteral("Sure?"));
                   // Taken before the return moves the ownership on to the dialog.
                   dialogBody = body.get();
                   return body;
               }));
    // Four routes: the onboarding page, home, movies and the dialog above them.
    ASSERT_TRUE(spinUntil([&] { return navigator->routes().size() == 4 && dialogBody; }));

    // Called with a widget inside the topmost route, so the dialog that holds the caller has to be
    // cleared away together with the pages below it.
    AppRoutes::gotoAppGate(dialogBody);
    // Both conditions are waited for, since a route may leave the list before its widgets are
    // deleted.
    ASSERT_TRUE(spinUntil([&] { return navigator->routes().size() == 1 && !dialogBody; }));
    EXPECT_NE(kv::test::topScreen<AppGate>(*app), nullptr);
    EXPECT_TRUE(navigator->currentRoute()->settings().name.isEmpty());
    EXPECT_FALSE(navigator->canPop());
}

TEST_F(Routes, DevGateListsTwentySortedRoutesAndPushesTheOneTapped) {
    const QStringList names = DevGate::routeNames();
    // The table's twenty-one names without "/dev", the gate's own.
    ASSERT_EQ(names.size(), 20);
    EXPECT_FALSE(names.contains(QStringLiteral("/dev")));
    EXPECT_EQ(names.first(), "/admin-upload-screen");
    EXPECT_EQ(names.last(), "/video-player-screen");
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);

    // The word "screen" is dropped wherever it stands and the other words are capitalised, so
    // "/screen-x-screen" loses both its first and its last part and leaves "X".
    const std::pair<const char*, const char*> titles[] = {
        {"/movie-details-screen", "Movie Details"},
        {"/signup-screen", "Signup"},
        {"/analytics-insights-screen", "Analytics Insights"},
        {"/onboarding-welcome-screen", "Onboarding Welcome"},
        {"/screen-x-screen", "X"},
    };
    for (const auto& [name, title] : titles)
        EXPECT_EQ(DevGate::_formatRouteName(QString::fromLatin1(name)), title) << name;

    auto app = appPastTheSplash();
    kv::detach(QStringLiteral("push"), app->navigator()->pushNamed(QStringLiteral("/dev")));
    DevGate* gate = nullptr;
    // The assignment inside the condition is meant: the wait ends at the first non-null result,
    // and gate keeps that pointer for the checks below.
    ASSERT_TRUE(spinUntil([&] { return (gate = kv::test::topScreen<DevGate>(*app)); }));
    const auto cards = gate->findChildren<DevRouteCard*>();
    ASSERT_EQ(cards.size(), 20);
    DevRouteCard* movieDetails = nullptr;
    for (DevRouteCard* card : cards) {
        if (card->routeName() == "/movie-details-screen") movieDetails = card;
    }
    ASSERT_NE(movieDetails, nullptr);
    EXPECT_EQ(movieDetails->title(), "Movie Details");
    EXPECT_EQ(movieDetails->subtitle(), "/movie-details-screen (Pushes onto stack)");
    kv::test::clickAt(movieDetails, movieDetails->rect().center());
    // Pushed without an id, the details screen hands over to the movies grid.
    ASSERT_TRUE(spinUntil([&] { return stackNames(*app).last() == "/movies-screen"; }));
    // The gate stays under the page it opened. The details screen is missing because it was
    // replaced, as in the test of the names with a query.
    EXPECT_EQ(stackNames(*app),
              (QStringList{"/onboarding-welcome-screen", "/dev", "/movies-screen"}));
}

// Gives a coroutine something to wait for that does not come until the test emits it. Being a
// QObject declared in a source file, it needs the moc include at the end.
class Forever : public QObject {
    Q_OBJECT
signals:
    void never();
};

// Keeps the bare pointer across its suspension, so the blocker must outlive the wait.
QCoro::Task<> hang(Forever* blocker) {
    co_await qCoro(blocker, &Forever::never);
}

TEST_F(Routes, TheSplashIsTheFirstFrameAndTheSyncStartsOnceAfterItEvenWhenItHangs) {
    // Declared before the app so that it is destroyed after it, while the hanging task may still
    // refer to it.
    Forever blocker;
    int syncs = 0;
    QString topWhenSyncStarted;
    bool splashShown = false;
    // The callback is handed over before the app pointer has a value, so it reaches the app
    // through this one, set right after construction. That works because the sync does not start
    // in the constructor, which the zero count below confirms.
    KorvaneApp* raw = nullptr;
    auto app = std::make_unique<KorvaneApp>(std::make_unique<AppScope>(), [&](AppScope&) {
        ++syncs;
        kv::Route* top = raw->navigator()->currentRoute();
        topWhenSyncStarted = top->settings().name;
        splashShown = top->content()->isVisible();
        kv::detach(QStringLiteral("hanging sync"), hang(&blocker));
    });
    raw = app.get();
    EXPECT_EQ(app->windowTitle(), "Korvane");
    EXPECT_EQ(syncs, 0);
    app->resize(800, 600);
    app->show();
    ASSERT_TRUE(spinUntil([&] { return syncs == 1; }));
    EXPECT_EQ(topWhenSyncStarted, "/splash-screen");
    EXPECT_TRUE(splashShown);
    // Time for a second start to show itself, and for the splash to be seen staying on top while
    // the sync hangs.
    kv::test::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(screenType(kv::test::topScreen<QWidget>(*app)), "SplashScreen");
    // Lets the suspended coroutine run to its end before the objects it refers to are destroyed.
    emit blocker.never();
}

TEST_F(Routes, TheRealSyncStartFailsOnlyItsPushPartOnTheDesktop) {
    kv::test::LogCapture log;
    auto app = kv::test::makeAppWindow(QSize(800, 600), &KorvaneApp::_initSync);
    // The line is written from the event loop some time after the window is made, so it is waited
    // for before it is counted.
    ASSERT_TRUE(spinUntil([&] { return log.contains(QStringLiteral("SyncManager.initTier0")); }));
    EXPECT_EQ(log.count(QStringLiteral("❌ SyncManager.initTier0 failed: ")), 1);
    // The look-ups made the four holders the sync duties need.
    AppScope& scope = app->scope();
    EXPECT_NE(scope.existing<UserProvider>(), nullptr);
    EXPECT_NE(scope.existing<AppMetadataProvider>(), nullptr);
    // The failure does not hold up the start-up: the splash still hands over.
    EXPECT_TRUE(
        spinUntil([&] { return kv::test::topScreen<OnboardingWelcomeScreen>(*app) != nullptr; },
                  std::chrono::seconds(20)));
    EXPECT_EQ(stackNames(*app), QStringList{"/onboarding-welcome-screen"});
}

TEST_F(Routes, AThemeChangeReachesACoveredPage) {
    auto app = appPastTheSplash();
    // A guarded pointer, so that a page destroyed by the push or the theme change fails the wait
    // below instead of being read after its end.
    QPointer<QWidget> covered = kv::test::topScreen<QWidget>(*app);
    kv::detach(QStringLiteral("push"), app->navigator()->pushNamed(QStringLiteral("/home-screen")));
    ASSERT_TRUE(spinUntil([&] { return app->navigator()->routes().size() == 2; }));
    AppThemeProvider& theme = app->scope().get<AppThemeProvider>();
    // Dark and then light, so the second pass has to change the colours back and cannot pass on
    // what the first one left.
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        const kv::Theme& wanted =
            mode == ThemeMode::dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
        kv::test::runTask(theme.setThemeMode(mode));
        ASSERT_TRUE(spinUntil([&] {
            return covered && covered->palette().color(QPalette::Window) ==
                                  wanted.toPalette().color(QPalette::Window);
        })) << int(mode);
        EXPECT_EQ(kv::ThemeManager::instance().current().brightness, wanted.brightness);
    }
    // The theme manager is a single instance for the whole process, so the mode is set back and
    // later tests do not inherit the light one.
    kv::test::runTask(theme.setThemeMode(ThemeMode::system));
}

}  // namespace

#include "app_routes_test.moc"
