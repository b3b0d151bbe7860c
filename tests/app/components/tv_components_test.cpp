/*
 * Drives the TV keyboard and the focus wrapper with real key and mouse events. Each key of the
 * keyboard is a focus wrapper, so the keyboard tests find a key by its label, focus it and press
 * Select, then compare the text gathered by the callbacks. The wrapper tests check when focus is
 * taken, what runs the action and how the focus look grows and fades. Focus moves only in an
 * active window, which is why the tests show one first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/widgets/tv_focus_wrapper.h"
#include "app/widgets/tv_virtual_keyboard.h"
#include "tests/support/run_task.h"

namespace {

// A window with `widgets`, shown and active so that focus moves for real.
class Window {
public:
    Window() {
        layout = new QVBoxLayout(&window);
        window.resize(900, 500);
    }
    void show() {
        window.show();
        // hasFocus() is true only in the active window, so the focus checks depend on the wait
        // below.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    // Belongs to the window, as do the widgets added to it; they go when the window does.
    QVBoxLayout* layout;
};

// The Tab reason makes this count as focus from the keyboard. The key must not be null.
void select(QWidget* key) {
    key->setFocus(Qt::TabFocusReason);
    QTest::keyClick(key, Qt::Key_Select);
}

TEST(TVKeyboard, KeySequences) {
    struct Case {
        const char* name;
        QStringList presses;
        QString typed;
        // Whether shift is still on after the last press. Domain keys, backspace and enter leave
        // it on; a letter or a space uses it up.
        bool shiftAfter;
    };
    const Case cases[] = {
        {"shift is one-shot", {"⇧", "A", "b"}, "Ab", false},
        {"domain keys keep shift", {"⇧", ".com", "A"}, ".comA", false},
        {"domains unchanged", {"⇧", "@gmail.com"}, "@gmail.com", true},
        {"space ends shift", {"⇧", "SPACE", "x"}, " x", false},
        {"backspace and enter keep shift", {"⇧", "⌫", "ENTER", "Q"}, "Q<>", false},
        {"shift twice is off", {"⇧", "⇧", "k"}, "k", false},
        {"symbols", {"?123", "!", "/", "ABC", "1"}, "!/1", false},
        {"digits and signs", {"7", "@", ".", "_", "-", ".co.ke", ".net"}, "7@._-.co.ke.net", false},
    };
    for (const auto& c : cases) {
        // A new keyboard for each row, so shift or symbols left on by one row cannot reach the
        // next.
        Window w;
        QString typed;
        // Backspace and enter are recorded as < and > in the same string as the typed text, which
        // makes their order visible.
        auto* keyboard = new TVVirtualKeyboard({.onKey = [&](const QString& t) { typed += t; },
                                                .onBackspace = [&] { typed += u'<'; },
                                                .onEnter = [&] { typed += u'>'; }});
        w.layout->addWidget(keyboard);
        w.show();
        for (const QString& label : c.presses) {
            // Keys are found by the label they show at that moment: after shift the letter is
            // looked up as A, and once A is typed the next one is b again.
            TVFocusWrapper* key = keyboard->keyShowing(label);
            ASSERT_NE(key, nullptr) << c.name << ": no key " << label.toStdString();
            select(key);
        }
        // Backspace and enter report through their own callbacks, in order with the keys.
        QString expected = c.typed;
        // In this row the marks come before the letter: shift types nothing, backspace gives <,
        // enter gives >, then Q follows.
        if (QString::fromUtf8(c.name).startsWith(u"backspace")) expected = QStringLiteral("<>Q");
        EXPECT_EQ(typed, expected) << c.name;
        EXPECT_EQ(keyboard->shift(), c.shiftAfter) << c.name;
    }
}

TEST(TVKeyboard, RowsAndTheSymbolsSwap) {
    TVVirtualKeyboard keyboard({});
    EXPECT_EQ(keyboard.rowLabels(0),
              QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}));
    EXPECT_EQ(keyboard.rowLabels(3).first(), QStringLiteral("⇧"));
    EXPECT_EQ(keyboard.rowLabels(4), QStringList({"@gmail.com", ".co.ke", ".com", ".net"}));
    EXPECT_EQ(keyboard.rowLabels(5), QStringList({"?123", "SPACE", "⌫", "ENTER"}));
    // Taken from an untouched keyboard, to show that the symbols replace only the digit row and
    // leave the letters alone.
    const QStringList letters = keyboard.rowLabels(1);
    Window w;
    auto* shown = new TVVirtualKeyboard({});
    w.layout->addWidget(shown);
    w.show();
    select(shown->keyShowing(QStringLiteral("?123")));
    EXPECT_EQ(shown->rowLabels(0), QStringList({"!", "#", "$", "%", "&", "*", "(", ")", "/", "+"}));
    EXPECT_EQ(shown->rowLabels(1), letters);
    EXPECT_EQ(shown->rowLabels(5).first(), QStringLiteral("ABC"));
    // Shift works while the symbols are on: the letters turn to capitals and the domain row stays
    // as it was.
    select(shown->keyShowing(QStringLiteral("⇧")));
    EXPECT_EQ(shown->rowLabels(1).first(), QStringLiteral("Q"));
    EXPECT_EQ(shown->rowLabels(4).first(), QStringLiteral("@gmail.com"));
    // Every key is a focus stop of its own, 42 high.
    EXPECT_EQ(shown->key(2, 3)->child()->height(), 42);
    EXPECT_EQ(shown->key(2, 3)->focusPolicy(), Qt::StrongFocus);
}

TEST(TVFocus, AWrapperWithoutAnActionNeverTakesTheFocus) {
    Window w;
    auto* before = new QLineEdit();
    w.layout->addWidget(before);
    auto* passive = new TVFocusWrapper(std::make_unique<QLabel>("poster"), {.autofocus = true});
    w.layout->addWidget(passive);
    w.show();
    EXPECT_FALSE(passive->hasFocus());  // autofocus needs an action
    before->setFocus();
    // The line edit is the only focus stop, so Tab must pass over the wrapper.
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_FALSE(passive->hasFocus());
    QTest::mouseClick(passive, Qt::LeftButton);
    EXPECT_FALSE(passive->hasFocus());
    EXPECT_FALSE(passive->isFocused());
    EXPECT_EQ(passive->focusProgress(), 0);
    // Even focus forced on it from code shows no focus look and runs nothing.
    passive->setFocus();
    QTest::keyClick(passive, Qt::Key_Select);
    EXPECT_FALSE(passive->isFocused());
}

TEST(TVFocus, SelectOrReturnRunsTheActionOnce) {
    Window w;
    int taps = 0;
    auto child = std::make_unique<QWidget>();
    // The raw pointer stays valid after the move below, because the wrapper takes over the child
    // together with its button.
    auto* inner = new QPushButton(QStringLiteral("inner"), child.get());
    auto* wrapper =
        new TVFocusWrapper(std::move(child), {.onTap = [&] { ++taps; }, .autofocus = true});
    w.layout->addWidget(wrapper);
    w.show();
    EXPECT_TRUE(wrapper->hasFocus());              // autofocus
    EXPECT_EQ(inner->focusPolicy(), Qt::NoFocus);  // one focus stop
    QTest::keyClick(wrapper, Qt::Key_Return);
    QTest::keyClick(wrapper, Qt::Key_Select);
    QTest::keyClick(wrapper, Qt::Key_Space);  // not an activation key
    // Return and Select count, Space does not.
    EXPECT_EQ(taps, 2);
    QTest::keyPress(wrapper, Qt::Key_Return);
    // The last argument marks the event as an auto-repeat, as sent by a held key. Press, repeat
    // and release together add one tap, from 2 to 3.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(wrapper, &repeat);
    QTest::keyRelease(wrapper, Qt::Key_Return);
    EXPECT_EQ(taps, 3);
    QTest::mouseClick(wrapper, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(taps, 4);
    EXPECT_TRUE(wrapper->isFocused());
    // Off a TV, neither the first focus nor a click leaves the ring; the keyboard does.
    kv::test::spin(std::chrono::milliseconds(250));
    // The wrapper has focus but no ring: the spin before this gives an animation time to show
    // itself, had one been started.
    EXPECT_EQ(wrapper->focusProgress(), 0.0);
    wrapper->clearFocus();
    wrapper->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(kv::test::spinUntil([&] { return wrapper->focusProgress() == 1.0; }));
    // Copied at full focus, because the child shrinks again once the focus goes.
    const QRect focused = wrapper->child()->geometry();
    wrapper->clearFocus();
    EXPECT_FALSE(wrapper->isFocused());
    EXPECT_TRUE(kv::test::spinUntil([&] { return wrapper->focusProgress() == 0.0; }));
    EXPECT_GT(focused.width(), wrapper->child()->width());  // enlarged while focused
}

}  // namespace
