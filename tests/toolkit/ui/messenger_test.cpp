#include "toolkit/ui/messenger/messenger.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/engine/plugin_registry.h"
#include "toolkit/ui/messenger/toast.h"
#include "toolkit/ui/overlays/dialog_route.h"
#include "toolkit/ui/overlays/overlay_stack.h"

using namespace std::chrono_literals;
using kv::Messenger;
using kv::SnackBar;
using kv::SnackBarClosedReason;
using kv::test::NavigatorWindow;
using kv::test::spin;
using kv::test::spinUntil;

namespace {

SnackBar bar(const QString& message, std::chrono::milliseconds duration = 4s) {
    SnackBar b;
    b.message = message;
    b.duration = duration;
    return b;
}

SnackBar actionBar(const QString& message, std::function<void()> onPressed = {}) {
    SnackBar b = bar(message, 50ms);
    b.action = kv::SnackBarAction{QStringLiteral("Dismiss"), std::move(onPressed)};
    return b;
}

QString currentMessage(const Messenger& m) {
    return m.currentSnackBar() ? m.currentSnackBar()->message() : QString();
}

}  // namespace

class MessengerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kv::test::useTheme(false);
        messenger = new Messenger(w.window.get());
        messenger->setAnimationDuration(0ms);
    }
    NavigatorWindow w;
    Messenger* messenger = nullptr;
};

TEST_F(MessengerTest, ShowsOneBarAtATimeInTheOrderAsked) {
    QSignalSpy closed(messenger, &Messenger::snackBarClosed);
    const int first = messenger->showSnackBar(bar("first", 80ms));
    const int second = messenger->showSnackBar(bar("second", 80ms));
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("first"));
    EXPECT_EQ(messenger->queuedCount(), 1);
    ASSERT_TRUE(spinUntil([&] { return currentMessage(*messenger) == "second"; }));
    EXPECT_EQ(messenger->queuedCount(), 0);
    ASSERT_TRUE(spinUntil([&] { return messenger->currentSnackBar() == nullptr; }));
    ASSERT_EQ(closed.count(), 2);
    EXPECT_EQ(closed.at(0).at(0).toInt(), first);
    EXPECT_EQ(closed.at(1).at(0).toInt(), second);
    EXPECT_EQ(closed.at(0).at(1).value<SnackBarClosedReason>(), SnackBarClosedReason::timeout);
}

TEST_F(MessengerTest, ABarWithAnActionStaysUntilDismissed) {
    int pressed = 0;
    messenger->showSnackBar(actionBar("View", [&] { ++pressed; }));
    messenger->showSnackBar(bar("next", 4s));
    spin(300ms);  // six times its duration
    ASSERT_EQ(currentMessage(*messenger), QStringLiteral("View"));
    QPushButton* action = messenger->currentSnackBar()->actionButton();
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("next"));
}

TEST_F(MessengerTest, ClearingDropsTheQueueAndHidesTheCurrentBar) {
    QSignalSpy shown(messenger, &Messenger::snackBarShown);
    QSignalSpy closed(messenger, &Messenger::snackBarClosed);
    messenger->showSnackBar(actionBar("old error"));
    messenger->showSnackBar(bar("queued 1"));
    messenger->showSnackBar(bar("queued 2"));
    messenger->clearSnackBars();
    const int fresh = messenger->showSnackBar(actionBar("new error"));
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("new error"));
    EXPECT_EQ(messenger->queuedCount(), 0);
    EXPECT_EQ(closed.count(), 1);
    ASSERT_EQ(shown.count(), 2);
    EXPECT_EQ(shown.at(1).at(0).toInt(), fresh);
}

TEST_F(MessengerTest, HideWaitsForTheSlideAndRemoveDoesNot) {
    messenger->setAnimationDuration(60ms);
    messenger->showSnackBar(bar("one"));
    messenger->showSnackBar(bar("two"));
    messenger->showSnackBar(bar("three"));
    messenger->hideCurrentSnackBar();
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("one"));
    ASSERT_TRUE(spinUntil([&] { return currentMessage(*messenger) == "two"; }));
    messenger->removeCurrentSnackBar();
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("three"));
}

TEST_F(MessengerTest, BarsShowAboveDialogsWithoutTakingTheirFocus) {
    auto dialog = kv::showDialog(w.top(), [](const kv::RouteSettings&) {
        auto content = std::make_unique<QLineEdit>();
        content->setObjectName("field");
        return content;
    });
    ASSERT_TRUE(spinUntil([] {
        return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "field";
    }));
    // Found from inside the dialog, through its navigator.
    Messenger* found = Messenger::of(w.navigator->currentRoute()->content());
    ASSERT_EQ(found, messenger);
    found->showSnackBar(actionBar("Error: offline"));
    QWidget* snack = messenger->currentSnackBar();
    QWidget* stack = kv::OverlayStack::find(w.window.get());
    ASSERT_NE(stack, nullptr);
    const auto children = w.window->children();
    EXPECT_GT(children.indexOf(snack), children.indexOf(stack));
    EXPECT_TRUE(snack->isVisible());
    EXPECT_EQ(snack->geometry().bottom(), w.window->rect().bottom());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("field"));
    w.navigator->pop();
    // The messenger outlives routes: the bar is still up.
    EXPECT_EQ(currentMessage(*messenger), QStringLiteral("Error: offline"));
}

TEST_F(MessengerTest, AFloatingBarKeepsItsMarginsAndWrapsLongText) {
    SnackBar floating = bar(QStringLiteral("Reset link sent! Check your inbox. ").repeated(6));
    floating.behavior = kv::SnackBarBehavior::floating;
    floating.icon = QStringLiteral("check_circle");
    floating.backgroundColor = QColor(0xFF1B5E20);
    messenger->showSnackBar(floating);
    QWidget* snack = messenger->currentSnackBar();
    EXPECT_EQ(snack->width(), 640);
    EXPECT_EQ(snack->geometry().bottom(), w.window->height() - 16 - 1);
    EXPECT_GT(snack->height(), 60);
    EXPECT_EQ(messenger->currentSnackBar()->cornerRadius(), 8);
}

TEST(Toast, HasNoDesktopImplementation) {
    kv::ToastRequest request;
    request.message = QStringLiteral("Series updated");
    EXPECT_THROW(kv::showToast(request), kv::MissingPluginException);
}
