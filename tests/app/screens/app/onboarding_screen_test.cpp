// The onboarding pages and their way to the sign-up screen, in a real window.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/constants/app_theme.h"
#include "app/screens/app/onboarding/onboarding_page_widget.h"
#include "app/screens/app/onboarding/onboarding_welcome_screen.h"
#include "app/screens/app/onboarding/page_indicator_widget.h"
#include "app/screens/app/sign_up/signup_screen.h"
#include "app/widgets/custom_image_widget.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "platform/prefs/preferences_store.h"
#include "tests/app/support/screen_scope.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/controls/page_view.h"
#include "toolkit/ui/navigation/navigator.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::spin;
using kv::test::spinUntil;

namespace {

// Shows the onboarding screen in a real window with a navigator that knows just two routes,
// onboarding and sign-up, and moves through the pages by click, swipe and direct call. The tests
// read the result from the page index, the counter text and the navigator's stack of routes. Page
// changes are animated and run on the test's event loop, so settle() has to follow a change before
// the page is read, except after a direct jump. One test also saves pictures of the first page,
// and for that it changes the application-wide theme and puts the light mode back.
class Onboarding : public ::testing::Test {
protected:
    void SetUp() override {
        kv::PluginRegistry::instance().reset();
        scope = std::make_unique<kv::test::ScreenScope>();
        prefs = &scope->prefs();
        prefsPath = scope->folder() + "/preferences.json";
        window.resize(420, 860);
        navigator = new kv::Navigator(&window);
        navigator->setGeometry(window.rect());
        navigator->setRouteTable(kv::RouteTable{
            {"/onboarding-welcome-screen",
             [](const kv::RouteSettings&) { return std::make_unique<OnboardingWelcomeScreen>(); }},
            {"/signup-screen",
             [](const kv::RouteSettings&) { return std::make_unique<SignupScreen>(); }},
        });
        window.show();
        navigator->setInitialRoute("/onboarding-welcome-screen");
        // The first screen may not be there as soon as the route is set. A failure here also keeps
        // the test body from running on a null screen.
        ASSERT_TRUE(spinUntil([&] { return screen() != nullptr; }));
    }

    OnboardingWelcomeScreen* screen() const {
        // Takes the bottom route, not the top one, so the onboarding screen is still found while
        // sign-up lies above it. The result is null when there are no routes or the bottom one
        // holds another screen.
        kv::Route* route = navigator->routes().isEmpty() ? nullptr : navigator->routes().first();
        return route ? qobject_cast<OnboardingWelcomeScreen*>(route->content()) : nullptr;
    }
    // Lists the class names of the screens from bottom to top, so one comparison checks both which
    // screens are open and their order.
    QStringList names() const {
        QStringList list;
        for (kv::Route* route : navigator->routes())
            list.append(QString::fromLatin1(route->content()->metaObject()->className()));
        return list;
    }
    // Each page has its own button, so this has to be asked again after every page change; a
    // button kept from before belongs to a page no longer shown.
    QPushButton* shownButton() const {
        return screen()->page(screen()->currentPage())->actionButton();
    }
    void settle() {
        ASSERT_TRUE(spinUntil([&] { return !screen()->pageView()->isAnimating(); }));
    }

    std::unique_ptr<kv::test::ScreenScope> scope;
    QString prefsPath;
    kv::PreferencesStore* prefs = nullptr;
    QWidget window;
    kv::Navigator* navigator = nullptr;
};

TEST_F(Onboarding, FourPagesNextAndSwipeBack) {
    OnboardingWelcomeScreen* s = screen();
    ASSERT_EQ(OnboardingWelcomeScreen::pages().size(), 4);
    EXPECT_EQ(s->counterText(), "1 of 4");
    EXPECT_EQ(s->page(0)->fields().title, "Discover Korvane");
    EXPECT_EQ(s->page(3)->fields().imageUrl, "assets/images/Illustration_13.webp");
    // The art ships with the app: every page's image loads.
    for (int i = 0; i < 4; ++i) {
        auto* image = s->page(i)->findChild<CustomImageWidget*>();
        ASSERT_TRUE(image);
        // Images load asynchronously, so the state is awaited for each page, including the three
        // that are not on view.
        EXPECT_TRUE(spinUntil([&] { return image->state() == CustomImageWidget::State::shown; }))
            << i;
    }

    // The keyboard starts on "Next", and no ring marks a focus the user did not move.
    ASSERT_TRUE(spinUntil([&] { return shownButton()->parentWidget()->hasFocus(); }));
    EXPECT_FALSE(s->skipButton()->parentWidget()->hasFocus());
    // Long enough for a focus ring that started by mistake to have moved away from 0.
    spin(std::chrono::milliseconds(250));
    for (auto* wrapper : s->findChildren<TVFocusWrapper*>()) EXPECT_EQ(wrapper->focusProgress(), 0);

    // Three presses lead from index 0 to index 3. The label is checked before each one, so "Next"
    // must hold on the first three pages.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shownButton()->text(), "Next");
        QTest::mouseClick(shownButton(), Qt::LeftButton);
        settle();
    }
    EXPECT_EQ(s->currentPage(), 3);
    EXPECT_EQ(s->counterText(), "4 of 4");
    EXPECT_EQ(s->findChild<QLabel*>("onboardingCounter")->text(), "4 of 4");
    EXPECT_EQ(shownButton()->text(), "Get Started");
    EXPECT_EQ(s->indicator()->currentIndex(), 3);
    // Called directly because the button on the last page says "Get Started" and no longer leads
    // to a next page. The index has to stay at 3.
    s->_nextPage();  // nothing past the last page
    settle();
    EXPECT_EQ(s->currentPage(), 3);
    // The current page's bar is the wide one once the change has animated.
    EXPECT_TRUE(spinUntil([&] {
        const QList<QRectF> bars = s->indicator()->barRects();
        return bars.size() == 4 && qFuzzyCompare(bars[3].width(), 32.0) &&
               qFuzzyCompare(bars[0].width(), 8.0);
    }));

    // A swipe to the right goes back a page, and "Next" is back.
    kv::PageView* view = s->pageView();
    // The drag covers 320 of the window's 420 pixels, well over half a page, and goes from index 3
    // to index 2, which the counter shows as "3 of 4".
    kv::test::dragWith(view, QPoint(60, 300), QPoint(380, 300), 10, std::chrono::milliseconds(15));
    settle();
    EXPECT_EQ(s->currentPage(), 2);
    EXPECT_EQ(s->counterText(), "3 of 4");
    EXPECT_EQ(shownButton()->text(), "Next");
}

TEST_F(Onboarding, SkipAndGetStartedOpenSignUpAboveAndBackKeepsThePage) {
    QTest::mouseClick(screen()->skipButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] {
        // Sign-up has to lie above onboarding, not replace it; going back relies on the lower
        // route still being there.
        return names() == QStringList{"OnboardingWelcomeScreen", "SignupScreen"};
    }));
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return names() == QStringList{"OnboardingWelcomeScreen"}; }));
    EXPECT_EQ(screen()->currentPage(), 0);

    // Jumps without animation, so the button fetched on the next line is already the last page's.
    screen()->pageView()->jumpToPage(3);
    QTest::mouseClick(shownButton(), Qt::LeftButton);  // "Get Started"
    ASSERT_TRUE(spinUntil([&] { return names().size() == 2 && names().last() == "SignupScreen"; }));
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return names().size() == 1; }));
    // The screen was kept underneath the whole time, so it returns on the page it was left on
    // rather than on the first.
    EXPECT_EQ(screen()->currentPage(), 3);
    EXPECT_EQ(screen()->counterText(), "4 of 4");

    // Onboarding records nothing: the next start shows it again.
    EXPECT_TRUE(prefs->keys().isEmpty());
    // Not even an empty file may have been written, which the check on the keys alone would not
    // show.
    EXPECT_FALSE(QFileInfo::exists(prefsPath));
}

// What a user sees first: both themes, a phone-sized and a desktop window.
TEST_F(Onboarding, SnapshotsOfTheFirstPage) {
    AppTheme::install();
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    // Without a transition the pictures show the finished colours, not a blend of the two themes.
    themes.setTransitionDuration(std::chrono::milliseconds(0));
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const bool dark : {false, true}) {
        themes.setMode(dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
        themes.applyNow();
        for (const QSize size : {QSize(420, 860), QSize(1280, 800)}) {
            window.resize(size);
            // The navigator is placed by hand rather than by a layout, so it has to follow each
            // new window size itself.
            navigator->setGeometry(window.rect());
            // Lets layout and painting catch up with the new size and theme before the window is
            // captured.
            spin(std::chrono::milliseconds(150));
            // Four pictures result, the first named onboarding-420x860-light.png. The test checks
            // that each could be saved, not what it looks like.
            EXPECT_TRUE(window.grab().save(QStringLiteral("%1/onboarding-%2x%3-%4.png")
                                               .arg(dir)
                                               .arg(size.width())
                                               .arg(size.height())
                                               .arg(dark ? "dark" : "light")));
        }
    }
    // The theme manager is shared by the whole process, and the loop ends in dark mode, which
    // later tests would otherwise start with.
    themes.setMode(kv::ThemeMode::light);
    themes.applyNow();
}

}  // namespace
