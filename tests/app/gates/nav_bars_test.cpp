// The shells' painted navigation bars under the pointer and the keyboard, in real windows.

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "app/constants/app_theme.h"
#include "app/gates/new_styled_app_bottom_nav.h"
#include "app/gates/side_navigation.h"
#include "tests/support/run_task.h"
#include "toolkit/ui/theme/theme_manager.h"

namespace {

// The test relies on these indexes: 1 is clicked, while 2 is hovered and is also the last entry,
// where the arrows must stop.
const NavItems kItems{{"home", "Home"}, {"search", "Search"}, {"person", "Profile"}};

// One kind of bar: its fixed size, the arrow key that moves toward higher indexes, and a factory.
// The factory takes the tap callback and returns a bar without a parent, so the caller has to add
// it to a layout to give it an owner.
struct Bar {
    const char* name;
    QSize size;
    Qt::Key forward;
    std::function<NavBarBase*(std::function<void(int)>)> make;
};

TEST(NavBars, PointerAndKeyboardAreShownAndTheKeyboardSelects) {
    AppTheme::install();
    kv::ThemeManager& themes = kv::ThemeManager::instance();
    themes.setTransitionDuration(std::chrono::milliseconds(0));
    const Bar bars[] = {
        {"bottom-bar",
         {420, 75},
         Qt::Key_Right,
         [](auto onTap) { return new NewStyledAppBottomNav(0, kItems, onTap); }},
        {"rail",
         {80, 300},
         Qt::Key_Down,
         [](auto onTap) {
             return new SideNavigation(SideNavigation::Kind::rail, 0, kItems, onTap);
         }},
        {"panel",
         {200, 260},
         Qt::Key_Down,
         [](auto onTap) {
             return new SideNavigation(SideNavigation::Kind::panel, 0, kItems, onTap);
         }},
    };
    const QString dir = QStringLiteral(KV_SNAPSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const bool dark : {false, true}) {
        themes.setMode(dark ? kv::ThemeMode::dark : kv::ThemeMode::light);
        themes.applyNow();
        for (const Bar& b : bars) {
            SCOPED_TRACE(std::string(b.name) + (dark ? " dark" : " light"));
            QWidget window;
            auto* column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            // The field gives the focus a place outside the bar: Tab from here enters the bar, and
            // focusing the field again takes the ring away.
            auto* before = new QLineEdit(&window);
            column->addWidget(before);
            QList<int> selected;
            NavBarBase* bar = b.make([&](int index) { selected.append(index); });
            bar->setFixedSize(b.size);
            column->addWidget(bar);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

            // A click selects and leaves no ring.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->entryRect(1).center());
            EXPECT_EQ(selected, QList<int>{1});
            EXPECT_FALSE(bar->showsFocusRing());

            // The pointer's entry is tinted.
            QTest::mouseMove(bar, bar->entryRect(2).center());
            EXPECT_EQ(bar->hoveredIndex(), 2);

            // Tab comes in on the selected entry (0: the shell did not change it), the
            // arrows move the ring, Return selects; the edge stops the arrows.
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
            ASSERT_TRUE(bar->hasFocus());
            EXPECT_TRUE(bar->showsFocusRing());
            EXPECT_EQ(bar->keyboardIndex(), 0);
            QTest::keyClick(bar, b.forward);
            EXPECT_EQ(bar->keyboardIndex(), 1);
            // The picture is taken with the ring on entry 1 while the pointer still rests on entry
            // 2, so both states are in it.
            EXPECT_TRUE(window.grab().save(
                QStringLiteral("%1/nav-%2-%3.png").arg(dir, b.name, dark ? "dark" : "light")));
            // From entry 1 the first press reaches 2 and the other two must stay there. A ring
            // that wrapped around would go 2, 0, 1 and fail the next check.
            for (int i = 0; i < 3; ++i) QTest::keyClick(bar, b.forward);
            EXPECT_EQ(bar->keyboardIndex(), 2);
            QTest::keyClick(bar, Qt::Key_Return);
            EXPECT_EQ(selected, (QList<int>{1, 2}));

            // The bar learns through the event loop that the pointer has left, so the test spins
            // until the index is -1, which means no entry.
            QTest::mouseMove(before, QPoint(2, 2));
            EXPECT_TRUE(kv::test::spinUntil([&] { return bar->hoveredIndex() == -1; }));
            before->setFocus();
            EXPECT_FALSE(bar->showsFocusRing());
            EXPECT_EQ(bar->keyboardIndex(), -1);
        }
    }
    // The theme manager is one shared instance, so the mode goes back to light for tests that run
    // later in the process.
    themes.setMode(kv::ThemeMode::light);
    themes.applyNow();
}

}  // namespace
