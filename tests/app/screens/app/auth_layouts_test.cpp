// The sign-in screens' four layouts at the widths that choose them, with a PNG of each in
// <build>/ui_gallery to check the look by eye.

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/constants/app_theme.h"
#include "app/core/layout/dimens.h"
#include "app/core/layout/responsive_layout.h"
#include "app/screens/app/login/login_screen.h"
#include "app/screens/app/sign_up/signup_screen.h"
#include "app/widgets/tv_focus_wrapper.h"
#include "app/widgets/tv_virtual_keyboard.h"
#include "platform/prefs/preferences_store.h"
#include "tests/app/support/screen_scope.h"
#include "tests/support/run_task.h"
#include "toolkit/engine/plugin_registry.h"

using kv::test::spin;

namespace {

template <typename Screen>
void checkLayouts(const char* name) {
    kv::test::ScreenScope scope;
    struct Case {
        QSize size;
        ResponsiveLayout::Kind kind;
        const char* layoutName;
    };
    const Case cases[] = {
        {{420, 860}, ResponsiveLayout::Kind::mobile, "authMobileLayout"},
        {{700, 1000}, ResponsiveLayout::Kind::tablet, "authTabletLayout"},
        {{1280, 820}, ResponsiveLayout::Kind::desktop, "authDesktopLayout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layoutName);
        QWidget window;
        window.resize(c.size);
        auto* screen = new Screen(&window);
        screen->setGeometry(window.rect());
        window.show();
        spin(std::chrono::milliseconds(150));
        ASSERT_EQ(screen->layouts()->choice().kind, c.kind);
        QWidget* layout = screen->layouts()->current();
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->objectName(), c.layoutName);
        // The card's inputs and the primary button are on screen and not squeezed.
        for (QWidget* part : {static_cast<QWidget*>(screen->emailField()),
                              static_cast<QWidget*>(screen->socialAuth())}) {
            const QRect inWindow(part->mapTo(&window, QPoint(0, 0)), part->size());
            EXPECT_TRUE(window.rect().contains(inWindow)) << part->objectName().toStdString();
            EXPECT_GE(part->height(), 40);
        }
        const QString dir = QStringLiteral(KV_GALLERY_DIR);
        ASSERT_TRUE(QDir().mkpath(dir));
        EXPECT_TRUE(
            window.grab().save(QStringLiteral("%1/%2_%3.png").arg(dir, name, c.layoutName)));
    }
}

TEST(AuthLayouts, LoginAndSignUpPickTheirLayoutByWidth) {
    kv::PluginRegistry::instance().reset();
    AppTheme::install();
    checkLayouts<LoginScreen>("login");
    checkLayouts<SignupScreen>("signup");
}

// The TV layout: read-only inputs fed by the on-screen keyboard, into the focused input.
TEST(AuthLayouts, TheTVKeyboardTypesIntoTheActiveInput) {
    kv::PluginRegistry::instance().reset();
    kv::test::ScreenScope scope;
    Dimens::setDeviceIsTV(true);
    QWidget window;
    window.resize(1280, 820);
    auto* screen = new LoginScreen(&window);
    screen->setGeometry(window.rect());
    window.show();
    spin(std::chrono::milliseconds(150));
    ASSERT_EQ(screen->layouts()->choice().kind, ResponsiveLayout::Kind::tv);
    auto* keyboard = screen->findChild<TVVirtualKeyboard*>();
    ASSERT_TRUE(keyboard);
    EXPECT_TRUE(screen->emailField()->isReadOnly());
    const QString dir = QStringLiteral(KV_GALLERY_DIR);
    EXPECT_TRUE(window.grab().save(dir + "/login_authTVLayout.png"));

    auto press = [&](const QString& label) {
        TVFocusWrapper* key = keyboard->keyShowing(label);
        ASSERT_TRUE(key) << label.toStdString();
        key->setFocus();
        QTest::keyClick(key, Qt::Key_Return);
    };
    // Keys go to the e-mail input first; a focused password input takes them after.
    for (const char* label : {"a", "n", "n", "@gmail.com"}) press(label);
    EXPECT_EQ(screen->emailField()->text(), "ann@gmail.com");
    screen->passwordField()->lineEdit()->setFocus();
    EXPECT_EQ(screen->activeInput(), LoginScreen::ActiveInput::password);
    for (const char* label : {"x", "y", "⌫"}) press(label);
    EXPECT_EQ(screen->passwordField()->text(), "x");
    EXPECT_EQ(screen->emailField()->text(), "ann@gmail.com");
    // ENTER signs in: here the form stops it, the password being too short.
    press("ENTER");
    spin(std::chrono::milliseconds(20));
    EXPECT_EQ(screen->passwordField()->errorText(), "Password must be at least 8 characters");
    EXPECT_FALSE(screen->isBusy());
    Dimens::setDeviceIsTV(false);
}

}  // namespace
