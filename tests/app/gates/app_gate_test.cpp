/*
 * Opens the role gate in a real app window with Firebase offline, and checks which shell it shows
 * for a given sign-in and user record. The fixture's `open` is the way in: it registers the
 * plugins, makes the window, stores or clears the record, navigates to the gate and waits for it,
 * so the gate, its shell and the user holder are usable only afterwards. Later record changes go
 * through the user holder, and the gate reacts to them. Several tests guard against gate and login
 * screen calling each other in a loop, which a counting login screen makes visible. The TV sidebar
 * is tested last, in a plain window.
 */
#include "app/gates/app_gate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "app/core/app_scope.h"
#include "app/core/layout/dimens.h"
#include "app/gates/admin_gate.h"
#include "app/gates/dev_gate.h"
#include "app/gates/new_styled_app_bottom_nav.h"
#include "app/gates/owner_gate.h"
#include "app/gates/side_navigation.h"
#include "app/gates/tv_sidebar_layout.h"
#include "app/gates/viewer_screen.h"
#include "app/providers/user/user_provider.h"
#include "app/routes/app_routes.h"
#include "app/utils/auth/auth_flow_guard.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "platform/async/async.h"
#include "platform/firebase/auth/authentication.h"
#include "tests/app/core/app_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/messenger/messenger.h"
#include "toolkit/ui/navigation/page_route.h"

namespace {

using kv::test::AppTestEnv;
using kv::test::spinUntil;

// Placeholder screens lose their namespace and so compare like finished ones. Other namespaces
// stay, as in "owner::AnalyticsScreen".
QString screenType(const QWidget* screen) {
    if (!screen) return QStringLiteral("(none)");
    return QString::fromLatin1(screen->metaObject()->className())
        .remove(QStringLiteral("placeholder::"));
}

// By default the account is in good standing; the ban tests turn exactly one of the two flags.
Users record(const QString& uid, UserRole role, bool banned = false, bool active = true) {
    Users user;
    user.uid = uid;
    user.email = uid + QStringLiteral("@example.com");
    user.displayName = QStringLiteral("Test");
    user.role = role;
    user.isBanned = banned;
    user.isActive = active;
    user.createdAt = QDateTime::currentDateTimeUtc();
    return user;
}

// Stands in for the login screen: like it, it continues on its own for whoever is signed in
// when it opens, which is what could bring a gate round again and again.
class AutoContinueLogin : public QLabel {
    Q_OBJECT
public:
    // The counters are static because the gate makes the screen through a factory, and a new gate
    // may make another; the tests count across all of them.
    static inline int made = 0;
    static inline int continued = 0;
    AutoContinueLogin() : QLabel(QStringLiteral("login")) {
        ++made;
        subscription_ =
            kv::PluginRegistry::instance().get<kv::firebase::Authentication>().authStateChanges(
                this, [this](const auto& user) {
                    // A report without a user means nobody is signed in, and is not a
                    // continuation.
                    if (!user) return;
                    // Counted before the navigation is asked for, so a request that is then turned
                    // down counts as well.
                    ++continued;
                    AppRoutes::gotoAppGate(this);
                });
    }

private:
    // Kept as a member so that the subscription lasts as long as the screen.
    kv::firebase::Subscription subscription_;
};

class Gates : public ::testing::Test {
protected:
    // Counters, flow guard and login factory belong to the process, not to a window. The factory
    // has to be in place before a gate is opened, since the gate builds its login screen from it.
    void SetUp() override {
        AutoContinueLogin::made = 0;
        AutoContinueLogin::continued = 0;
        AuthFlowGuard::resetForTests();
        AppGate::setLoginFactory([] { return std::make_unique<AutoContinueLogin>(); });
    }
    void TearDown() override {
        // The window goes first and the event loop turns once more, so that late work of the old
        // app still meets the test's factory and guard.
        app.reset();
        kv::test::spin(std::chrono::milliseconds(20));
        AppGate::setLoginFactory({});
        AuthFlowGuard::resetForTests();
        // The TV flag is global too; left on, it would change the layouts in later tests.
        Dimens::setDeviceIsTV(false);
    }

    // The app with `record` cached and `signedIn` signed in, showing the gate.
    void open(std::optional<Users> cached, std::optional<QString> signedIn,
              QSize size = QSize(800, 600)) {
        // Plugins come before the window because the app and its screens look them up in the
        // registry.
        AppTestEnv::instance().registerFirebase(
            signedIn ? std::optional(kv::test::authUser(*signedIn)) : std::nullopt);
        // The new window is made before the assignment drops the old one. Tests that open more
        // than once therefore reset `app` first, so that two apps never live side by side.
        app = kv::test::makeAppWindow(size);
        users = &app->scope().get<UserProvider>();
        // "No record" has to be brought about by clearing, since a record stored by an earlier
        // window can come back from the shared data folder.
        if (cached)
            kv::test::runTask(users->setUser(*cached));
        else
            kv::test::runTask(users->clearUser());
        AppRoutes::gotoAppGate(app->navigator());
        ASSERT_TRUE(spinUntil([&] { return gate() != nullptr; }));
    }
    // Null while another kind of page is on top; needs a window.
    AppGate* gate() const { return kv::test::topScreen<AppGate>(*app); }
    template <typename Shell>
    Shell* shell() const {
        // Null when the gate shows a different shell, so a null check is also a check of the type.
        return gate() ? qobject_cast<Shell*>(gate()->child()) : nullptr;
    }

    std::unique_ptr<KorvaneApp> app;
    // Points into the scope of `app`, so it is valid only until that window is reset or replaced.
    UserProvider* users = nullptr;
};

TEST_F(Gates, EachRoleGetsItsShellAndAForeignRecordCountsAsNone) {
    // The app's own login screen.
    AppGate::setLoginFactory({});
    struct Case {
        std::optional<UserRole> role;  // none: no record
        const char* uid;
        AppGate::Shell shell;
        const char* childType;
    };
    // The signed-in account is "u1" in every case. `dj` and `admin` share a shell, and the last
    // case has full admin rights on paper but the wrong uid, so it ends at the login screen.
    const Case cases[] = {
        {UserRole::viewer, "u1", AppGate::Shell::viewer, "ViewerScreen"},
        {UserRole::dj, "u1", AppGate::Shell::admin, "AdminGate"},
        {UserRole::admin, "u1", AppGate::Shell::admin, "AdminGate"},
        {UserRole::owner, "u1", AppGate::Shell::owner, "OwnerGate"},
        {UserRole::dev, "u1", AppGate::Shell::dev, "DevGate"},
        {std::nullopt, "u1", AppGate::Shell::login, "LoginScreen"},
        // Another account's record must not pick the shell or its rights.
        {UserRole::admin, "someone-else", AppGate::Shell::login, "LoginScreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.childType + std::string(" ") + c.uid);
        open(c.role ? std::optional(record(QString::fromLatin1(c.uid), *c.role)) : std::nullopt,
             QStringLiteral("u1"));
        EXPECT_EQ(gate()->shell(), c.shell);
        EXPECT_EQ(screenType(gate()->child()), c.childType);
        // Closes this window before the next case opens its own.
        app.reset();
    }
}

TEST_F(Gates, ViewerLayoutFollowsTheWindowWidthAndKeepsTheSelectedTab) {
    // 599 is the widest window that still gets the small layout.
    open(record(QStringLiteral("u1"), UserRole::viewer), QStringLiteral("u1"), QSize(599, 700));
    ViewerScreen* viewer = shell<ViewerScreen>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->layoutKind(), TabShell::Layout::small);
    auto* bar = viewer->findChild<NewStyledAppBottomNav*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->items().size(), 4);
    EXPECT_EQ(bar->items()[3].label, "Collections");
    // Moves away from the first tab, because a shell rebuilt on resizing would start there again
    // and so give itself away.
    kv::test::clickAt(bar, bar->itemRect(1).center());
    ASSERT_EQ(viewer->selectedIndex(), 1);
    // A QPointer turns null when its widget is destroyed, so the same pointer proves first that
    // the screen survives and later that it is gone.
    QPointer<QWidget> movies = viewer->currentScreen();
    EXPECT_EQ(screenType(movies), "MoviesScreen");

    // Both ends of the medium range, 600 and 1239, the first large width, 1240, and then back to
    // small, so that shrinking is covered as well as growing.
    const std::pair<int, TabShell::Layout> widths[] = {{600, TabShell::Layout::medium},
                                                       {1239, TabShell::Layout::medium},
                                                       {1240, TabShell::Layout::large},
                                                       {599, TabShell::Layout::small}};
    for (const auto& [width, layout] : widths) {
        app->resize(width, 700);
        // `layout = layout` makes a copy for the lambda, since capturing a structured binding
        // directly is not allowed before C++20.
        ASSERT_TRUE(spinUntil([&, layout = layout] { return viewer->layoutKind() == layout; }))
            << width;
        // The tab and its very screen survive the change of layout.
        EXPECT_EQ(viewer->selectedIndex(), 1);
        EXPECT_EQ(viewer->currentScreen(), movies.data());
    }
    // The loop ended at 599, so this goes from small straight to large.
    app->resize(1240, 700);
    ASSERT_TRUE(spinUntil([&] { return viewer->layoutKind() == TabShell::Layout::large; }));
    auto* panel = viewer->findChild<SideNavigation*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->kind(), SideNavigation::Kind::panel);
    EXPECT_EQ(panel->width(), SideNavigation::kPanelWidth);

    // Leaving a tab destroys its screen; coming back builds it anew.
    kv::test::clickAt(panel, panel->entryRect(0).center());
    EXPECT_EQ(screenType(viewer->currentScreen()), "HomeScreen");
    kv::test::clickAt(panel, panel->entryRect(1).center());
    EXPECT_EQ(screenType(viewer->currentScreen()), "MoviesScreen");
    EXPECT_NE(viewer->currentScreen(), movies.data());
    // The old screen is destroyed a little later than it is replaced, hence the wait.
    EXPECT_TRUE(spinUntil([&] { return movies.isNull(); }));
}

TEST_F(Gates, OnlyTheViewerHasATVLayoutAndTheOwnerAlwaysTheBottomBar) {
    // Set before the gate opens, so that the shell is built for a TV from the start.
    Dimens::setDeviceIsTV(true);
    open(record(QStringLiteral("u1"), UserRole::viewer), QStringLiteral("u1"), QSize(1280, 720));
    ASSERT_NE(shell<ViewerScreen>(), nullptr);
    EXPECT_EQ(shell<ViewerScreen>()->layoutKind(), TabShell::Layout::tv);
    EXPECT_NE(shell<ViewerScreen>()->findChild<TVSidebarLayout*>(), nullptr);
    app.reset();

    open(record(QStringLiteral("u1"), UserRole::admin), QStringLiteral("u1"), QSize(1280, 720));
    ASSERT_NE(shell<AdminGate>(), nullptr);
    // At 1280 the window is above the 1240 limit, so the admin shell follows its width and ignores
    // the TV flag.
    EXPECT_EQ(shell<AdminGate>()->layoutKind(), TabShell::Layout::large);
    EXPECT_EQ(shell<AdminGate>()->findChild<TVSidebarLayout*>(), nullptr);
    EXPECT_EQ(screenType(shell<AdminGate>()->currentScreen()), "UploadScreen");
    app.reset();

    Dimens::setDeviceIsTV(false);
    // With the flag off and 1400 pixels, a viewer would get the large layout; the owner still gets
    // the small one with its bottom bar.
    open(record(QStringLiteral("u1"), UserRole::owner), QStringLiteral("u1"), QSize(1400, 800));
    ASSERT_NE(shell<OwnerGate>(), nullptr);
    EXPECT_EQ(shell<OwnerGate>()->layoutKind(), TabShell::Layout::small);
    EXPECT_EQ(screenType(shell<OwnerGate>()->currentScreen()), "owner::AnalyticsScreen");
}

TEST_F(Gates, ARoleChangeSwitchesTheShellAndAnUnchangedOneKeepsIt) {
    open(record(QStringLiteral("u1"), UserRole::viewer), QStringLiteral("u1"), QSize(599, 700));
    QPointer<QWidget> viewer = gate()->child();
    auto* bar = viewer->findChild<NewStyledAppBottomNav*>();
    // Tab 2 serves as a mark: a rebuilt shell would be back at tab 0.
    kv::test::clickAt(bar, bar->itemRect(2).center());
    // A new record with the same role: the shell and its tab stay.
    Users renamed = record(QStringLiteral("u1"), UserRole::viewer);
    renamed.displayName = QStringLiteral("Renamed");
    kv::test::runTask(users->setUser(renamed));
    // Checked without waiting, because the gate has handled the change by the time `setUser` is
    // done.
    EXPECT_EQ(gate()->child(), viewer.data());
    EXPECT_EQ(shell<ViewerScreen>()->selectedIndex(), 2);

    kv::test::runTask(users->setUser(record(QStringLiteral("u1"), UserRole::owner)));
    ASSERT_NE(shell<OwnerGate>(), nullptr);
    // The new shell does not take over tab 2 from the old one.
    EXPECT_EQ(shell<OwnerGate>()->selectedIndex(), 0);
    EXPECT_TRUE(spinUntil([&] { return viewer.isNull(); }));
}

TEST_F(Gates, ABannedOrInactiveUserIsSignedOutToldAndClearedOnceWithoutALoop) {
    // The first user is banned but active, the second inactive but not banned: either flag is
    // enough, and the admin role gives no protection.
    for (const Users& user : {record(QStringLiteral("u1"), UserRole::viewer, true, true),
                              record(QStringLiteral("u1"), UserRole::admin, false, false)}) {
        SCOPED_TRACE(user.isBanned ? "banned" : "inactive");
        kv::test::LogCapture log;
        // SetUp ran once for both rounds, so the counters start again here.
        AutoContinueLogin::made = AutoContinueLogin::continued = 0;
        open(user, QStringLiteral("u1"));
        // Connected after `open` has stored the record, so that change is not counted. What
        // follows is the gate's own clearing.
        QSignalSpy notified(users, &UserProvider::changed);
        ASSERT_TRUE(spinUntil([&] { return !users->currentUser(); }));
        // Gives a loop time to show itself before the counts are read.
        kv::test::spin(std::chrono::milliseconds(200));

        EXPECT_EQ(log.count(QStringLiteral("Gate: User is banned or inactive. Redirecting...")), 1);
        EXPECT_EQ(notified.count(), 1);  // the one clearUser
        EXPECT_FALSE(AppTestEnv::instance().auth->currentUser());
        EXPECT_EQ(gate()->shell(), AppGate::Shell::login);
        EXPECT_EQ(AutoContinueLogin::made, 1);
        // The login screen was built but never saw a signed-in user, so it had no reason to ask
        // for a gate.
        EXPECT_EQ(AutoContinueLogin::continued, 0);
        EXPECT_EQ(app->navigator()->routes().size(), 1);
        kv::SnackBarWidget* bar = app->messenger()->currentSnackBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->message(), QString::fromUtf8(AppGate::kBannedMessage));
        app.reset();
    }
}

TEST_F(Gates, ABannedUserIsClearedEvenWhenTheGateIsReplacedBeforeItsNextFrame) {
    kv::test::LogCapture log;
    open(record(QStringLiteral("u1"), UserRole::viewer), QStringLiteral("u1"));
    // Connected after the gate, so the gate has handled the ban when the new gate replaces it,
    // all before any frame.
    QPointer<AppGate> banning = gate();
    // The test for a ban keeps the later clearing, which also emits `changed`, from asking for yet
    // another gate.
    const auto replace = QObject::connect(users, &UserProvider::changed, app.get(), [&] {
        if (users->currentUser() && users->currentUser()->isBanned)
            AppRoutes::gotoAppGate(app->navigator());
    });
    // One emission does both: the gate handles the ban first, then the lambda replaces that gate.
    kv::test::runTask(users->setUser(record(QStringLiteral("u1"), UserRole::viewer, true)));
    QObject::disconnect(replace);

    // Waits for the old gate to be gone as well: clearing the record must not depend on that
    // widget living to its next frame.
    ASSERT_TRUE(spinUntil([&] { return !users->currentUser() && banning.isNull(); }));
    // Two gates were involved, yet the ban is reported once.
    EXPECT_EQ(log.count(QStringLiteral("Gate: User is banned or inactive. Redirecting...")), 1);
    EXPECT_FALSE(AppTestEnv::instance().auth->currentUser());
    EXPECT_EQ(gate()->shell(), AppGate::Shell::login);
    EXPECT_EQ(app->navigator()->routes().size(), 1);
}

TEST_F(Gates, ASignedInUserWithoutARecordIsNotSentRoundAgain) {
    kv::test::LogCapture log;
    open(std::nullopt, QStringLiteral("u1"));
    // The login screen continues once; the gate it asks for would be the same again.
    ASSERT_TRUE(spinUntil([&] { return AutoContinueLogin::continued >= 1; }));
    kv::test::spin(std::chrono::milliseconds(300));
    // A second screen would mean that the gate had been replaced by an identical one.
    EXPECT_EQ(AutoContinueLogin::made, 1);
    EXPECT_EQ(AutoContinueLogin::continued, 1);
    EXPECT_EQ(log.count(QStringLiteral("staying on the login screen")), 1);
    // True while the account is signed in and has no record, the state in which a new gate would
    // only show the login screen again.
    EXPECT_TRUE(gate()->wouldRepeatLogin());

    // Once the record arrives the same gate shows the shell, and a new gate is welcome.
    kv::test::runTask(users->setUser(record(QStringLiteral("u1"), UserRole::viewer)));
    EXPECT_EQ(gate()->shell(), AppGate::Shell::viewer);
    EXPECT_FALSE(gate()->wouldRepeatLogin());
    // Remembers the old gate, as `gate()` alone would be satisfied by it before the replacement
    // has happened.
    QPointer<AppGate> first = gate();
    AppRoutes::gotoAppGate(app->navigator());
    ASSERT_TRUE(spinUntil([&] { return first.isNull() && gate(); }));
    EXPECT_EQ(gate()->shell(), AppGate::Shell::viewer);
}

TEST_F(Gates, TheRealLoginScreenContinuesASignedInUserWithoutARecordOnlyOnce) {
    AppGate::setLoginFactory({});
    kv::test::LogCapture log;
    open(std::nullopt, QStringLiteral("u1"));
    // Held to show later that the very same screen is still there, not a second one that looks
    // alike.
    QPointer<QWidget> login = gate()->child();
    ASSERT_EQ(screenType(login), "LoginScreen");
    // Offline the flow cannot fetch the record; either way it must end, and only once.
    ASSERT_TRUE(spinUntil([&] {
        // Which of the two lines appears depends on how far the flow gets without a network; both
        // mean that it has ended.
        return log.contains(QStringLiteral("Error in post-auth flow")) ||
               log.contains(QStringLiteral("staying on the login screen"));
    }));
    kv::test::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(log.count(QStringLiteral("🛡️ AuthStateListener: User detected")), 1);
    EXPECT_EQ(app->navigator()->routes().size(), 1);
    EXPECT_EQ(gate()->child(), login.data());

    // A fresh gate for the same account shows a login screen that does not start again.
    QPointer<AppGate> first = gate();
    // Pushed by hand and not through `AppRoutes::gotoAppGate`, which would stay on the present
    // login screen in this state.
    auto replacement =
        std::make_unique<kv::PageRoute>([](const kv::RouteSettings&) -> std::unique_ptr<QWidget> {
            return std::make_unique<AppGate>();
        });
    // Not awaited; the test follows the change by watching the old gate disappear.
    kv::detach(QStringLiteral("gate"), app->navigator()->pushAndRemoveUntil(
                                           std::move(replacement), kv::Navigator::noRoute()));
    ASSERT_TRUE(spinUntil([&] { return first.isNull() && gate(); }));
    EXPECT_EQ(screenType(gate()->child()), "LoginScreen");
    kv::test::spin(std::chrono::milliseconds(300));
    // The login screen is new but the count is still 1, so the fact that this account was already
    // continued is remembered outside the screen.
    EXPECT_EQ(log.count(QStringLiteral("🛡️ AuthStateListener: User detected")), 1);
}

TEST(TVSidebar, ExpandsOnHoverOrFocusAndCollapsesWhenTheFocusLeaves) {
    // -1 is no valid row, so a selection that never arrives cannot pass for one.
    int selected = -1;
    QWidget window;
    // The sidebar takes ownership through the `unique_ptr`; the plain pointer stays usable as long
    // as the sidebar lives, which `window` as its parent ensures.
    auto* outside = new QLabel(QStringLiteral("body"));
    outside->setFocusPolicy(Qt::StrongFocus);
    NavItems items{{"home", "Home"}, {"movie", "Movies"}};
    auto* sidebar = new TVSidebarLayout(
        0, items, [&](int index) { selected = index; }, std::unique_ptr<QWidget>(outside), &window);
    sidebar->resize(1000, 600);
    window.resize(1000, 600);
    window.show();
    window.activateWindow();
    // Keyboard focus moves only inside an active window, so the focus steps below depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    outside->setFocus();
    EXPECT_FALSE(sidebar->isExpanded());
    // The state changes at once while the width may follow later, so the state is checked directly
    // and the width by polling.
    EXPECT_TRUE(
        spinUntil([&] { return sidebar->bar()->width() == TVSidebarLayout::kCollapsedWidth; }));

    // Sent by hand, so the test does not depend on the real pointer. No leave event follows, and
    // the bar goes on counting as hovered.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(sidebar->bar(), &enter);
    EXPECT_TRUE(sidebar->isExpanded());
    EXPECT_TRUE(
        spinUntil([&] { return sidebar->bar()->width() == TVSidebarLayout::kExpandedWidth; }));
    // Still under the pointer, but the focus goes into the bar and out again.
    sidebar->row(1)->setFocus();
    EXPECT_TRUE(sidebar->isExpanded());
    // Losing the focus outweighs the hover: the bar collapses although the pointer never left.
    outside->setFocus();
    EXPECT_FALSE(sidebar->isExpanded());
    EXPECT_TRUE(
        spinUntil([&] { return sidebar->bar()->width() == TVSidebarLayout::kCollapsedWidth; }));

    // Expands once more, this time by focus alone.
    sidebar->row(1)->setFocus();
    EXPECT_TRUE(sidebar->isExpanded());
    // The Return key on a focused row acts as a choice and hands the row's index, here 1, to the
    // callback.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(sidebar->row(1), &press);
    EXPECT_EQ(selected, 1);
}

}  // namespace

#include "app_gate_test.moc"
