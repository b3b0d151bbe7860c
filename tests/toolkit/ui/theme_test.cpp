/*
 * Checks that the theme manager carries a switch to the palette, the style sheet and the open
 * pages, follows the system brightness and fades between themes, and that colour references and
 * the type scale resolve as expected. The manager is one shared object, so the fixture puts it
 * into a known light state before a test and back afterwards. Tests change it through its setters
 * and read the result from the application and its widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>

#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/ui/theme/style_sheet.h"
#include "toolkit/ui/theme/theme_manager.h"

using namespace std::chrono_literals;
using kv::Brightness;
using kv::ColorRole;
using kv::ThemeManager;
using kv::ThemeMode;
using kv::test::spinUntil;

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        kv::test::useTheme(false);
        // No value means no override: the brightness then comes from the platform.
        themes.setSystemBrightness(std::nullopt);
    }
    void TearDown() override {
        // The duration is reset first, so that the return to light happens at once and starts no
        // fade. Without these resets the next test would inherit the mode and brightness of this
        // one.
        themes.setTransitionDuration(0ms);
        themes.setSystemBrightness(std::nullopt);
        themes.setMode(ThemeMode::light);
    }
    ThemeManager& themes = ThemeManager::instance();
};

TEST_F(ThemeTest, ASwitchReachesCoveredPagesWithOneSignal) {
    kv::test::NavigatorWindow w;
    QWidget* home = w.top();
    auto a = w.navigator->pushNamed("/a");
    // The page under "/a" is hidden, which is the case to test: it must take the new palette
    // without being shown.
    ASSERT_FALSE(home->isVisible());
    // Attached only after the fixture has set its theme, so that the count starts at zero for the
    // switch below.
    QSignalSpy changed(&themes, &ThemeManager::themeChanged);
    themes.setMode(ThemeMode::dark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(themes.current().isDark());
    const QColor dark = themes.darkTheme().color(ColorRole::background);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), dark);
    EXPECT_EQ(home->palette().color(QPalette::Window), dark);
    EXPECT_TRUE(
        qApp->styleSheet().contains(kv::cssColor(themes.darkTheme().color(ColorRole::primary))));
    // Asking for the theme already shown is no switch.
    themes.setMode(ThemeMode::dark);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ThemeTest, SystemModeFollowsThePlatformBrightness) {
    themes.setMode(ThemeMode::system);
    // In system mode a change of brightness alone switches the theme, with no further call to
    // setMode.
    themes.setSystemBrightness(Brightness::dark);
    EXPECT_TRUE(themes.current().isDark());
    themes.setSystemBrightness(Brightness::light);
    EXPECT_FALSE(themes.current().isDark());
    // The offscreen platform's own palette is light.
    themes.setSystemBrightness(std::nullopt);
    EXPECT_EQ(themes.systemBrightness(), Brightness::light);
}

TEST_F(ThemeTest, TheChangeCrossFadesVisibleWindows) {
    kv::test::NavigatorWindow w;
    themes.setTransitionDuration(200ms);
    themes.setMode(ThemeMode::dark);
    // The fade is a child of the window, known by its object name; its presence is how a running
    // transition is recognised.
    auto* fade = w.window->findChild<QWidget*>("kvCrossFade");
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->isVisible());
    // The fade lasts 200 ms and must then remove itself. Five seconds leave room for a slow
    // machine.
    ASSERT_TRUE(
        spinUntil([&] { return w.window->findChild<QWidget*>("kvCrossFade") == nullptr; }, 5s));
    themes.setTransitionDuration(0ms);
    themes.setMode(ThemeMode::light);
    // With a duration of zero no fade may be created at all, so this is checked without spinning.
    EXPECT_EQ(w.window->findChild<QWidget*>("kvCrossFade"), nullptr);
}

TEST_F(ThemeTest, ColourReferencesResolveAgainstTheGivenTheme) {
    const kv::Theme light = kv::Theme::fallbackLight();
    const kv::Theme dark = kv::Theme::fallbackDark();
    const kv::ColorRef half(ColorRole::primary, 0.5);
    // rgb() leaves the alpha out, so the colour is compared here and the opacity on its own below,
    // with room for rounding: 128 of 255 is 0.502.
    EXPECT_EQ(half.resolve(light).rgb(), light.color(ColorRole::primary).rgb());
    EXPECT_NEAR(half.resolve(light).alphaF(), 0.5, 0.01);
    // The first colour is for light themes, the second for dark ones.
    const auto pair = kv::ColorRef::fixed(QColor(0xFFE0E0E0), QColor(0xFF757575));
    EXPECT_EQ(pair.resolve(light), QColor(0xFFE0E0E0));
    EXPECT_EQ(pair.resolve(dark), QColor(0xFF757575));
    // The type scale's two secondary styles take the secondary colour.
    const kv::TextTheme scale = kv::buildTypeScale(Qt::black, Qt::gray);
    EXPECT_EQ(scale[kv::TextRole::bodySmall].color, QColor(Qt::gray));
    EXPECT_EQ(scale[kv::TextRole::labelSmall].color, QColor(Qt::gray));
    EXPECT_EQ(scale[kv::TextRole::bodyMedium].color, QColor(Qt::black));
    EXPECT_EQ(scale[kv::TextRole::displayLarge].size, 57);
    EXPECT_EQ(scale[kv::TextRole::displayLarge].font().family(), QStringLiteral("Inter"));
}
