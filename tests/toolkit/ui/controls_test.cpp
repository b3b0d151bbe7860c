/*
 * Drives the form controls, the flow layout, the refresh area, the page view and the skeleton
 * pulse through simulated keys, clicks, drags and wheel turns, then checks their state and
 * signals. A control is placed in a shown window or shown by itself, because focus, visibility and
 * painting depend on it. Where a result arrives through the event loop, the tests spin it until a
 * condition holds instead of expecting the result at once. Each test starts by setting the same
 * theme.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/async/async.h"
#include "tests/support/run_task.h"
#include "tests/toolkit/ui/ui_fixture.h"
#include "toolkit/ui/controls/chips.h"
#include "toolkit/ui/controls/flow_layout.h"
#include "toolkit/ui/controls/form.h"
#include "toolkit/ui/controls/page_view.h"
#include "toolkit/ui/controls/refresh_area.h"
#include "toolkit/ui/controls/skeleton.h"
#include "toolkit/ui/controls/text_field.h"
#include "toolkit/ui/controls/toggle_switch.h"

using namespace std::chrono_literals;
using kv::test::spin;
using kv::test::spinUntil;

namespace {

// The empty case is tested first, so an empty text gets its own message and not the length one.
// Four characters fail, eight pass, and nullopt means there is no error.
std::optional<QString> passwordRule(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Password is required");
    if (text.size() < 8) return QStringLiteral("Password must be at least 8 characters");
    return std::nullopt;
}

// A shown window with a vertical layout to put controls in.
struct Window {
    Window() {
        // A layout built on a widget belongs to it, and widgets added later become its children.
        // The controls the tests create with new are therefore freed with the window.
        layout = new QVBoxLayout(&widget);
        widget.resize(400, 300);
    }
    void show() {
        widget.show();
        widget.activateWindow();
        // A widget holds keyboard focus only while its window is active, so the checks on hasFocus
        // depend on this call.
        QApplication::setActiveWindow(&widget);
        spin(1ms);
    }
    QWidget widget;
    QVBoxLayout* layout;
};

}  // namespace

class Controls : public ::testing::Test {
protected:
    // The theme is shared state that outlives a test, so it is set again before each one.
    void SetUp() override { kv::test::useTheme(false); }
};

TEST_F(Controls, AValidatorRunsOnlyOnceTheUserHasEdited) {
    Window w;
    auto* field = new kv::TextField();
    field->setValidator(passwordRule);
    w.layout->addWidget(field);
    w.show();
    // Three characters break the rule, yet no error shows: text set by code does not count as the
    // user's editing.
    field->setText(QStringLiteral("abc"));
    EXPECT_FALSE(field->hasInteracted());
    EXPECT_TRUE(field->errorText().isEmpty());
    field->setFocus();
    // Keys go to the inner line edit, as real typing would. The text is now four characters long,
    // and this first edit brings the rule into force.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("d"));
    EXPECT_TRUE(field->hasInteracted());
    EXPECT_EQ(field->errorText(), QStringLiteral("Password must be at least 8 characters"));
    // Four more characters make eight, exactly the minimum, so the error clears as the user types.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("efgh"));
    EXPECT_TRUE(field->errorText().isEmpty());
    // Code that sets a bad text afterwards does not re-run the rule by itself.
    field->setText(QString());
    EXPECT_TRUE(field->errorText().isEmpty());
}

TEST_F(Controls, AFormValidatesEveryFieldAndResets) {
    Window w;
    kv::Form form;
    auto* email = new kv::TextField();
    email->setValidator([](const QString& t) -> std::optional<QString> {
        if (t.isEmpty()) return QStringLiteral("Email is required");
        return std::nullopt;
    });
    auto* password = new kv::TextField();
    password->setValidator(passwordRule);
    w.layout->addWidget(email);
    w.layout->addWidget(password);
    form.addField(email);
    form.addField(password);
    w.show();
    // Validating the form runs the rules even on fields nobody has touched. Both messages are
    // expected, so it must not stop at the first field that fails.
    EXPECT_FALSE(form.validate());
    EXPECT_EQ(email->errorText(), QStringLiteral("Email is required"));
    EXPECT_EQ(password->errorText(), QStringLiteral("Password is required"));
    email->setText(QStringLiteral("a@b.co"));
    password->setText(QStringLiteral("12345678"));
    EXPECT_TRUE(form.validate());
    form.reset();
    EXPECT_TRUE(email->text().isEmpty());
    EXPECT_TRUE(email->errorText().isEmpty());
}

TEST_F(Controls, KeyboardActionsMoveOnOrFinishAndReadOnlyKeepsTheTextToCode) {
    Window w;
    auto* email = new kv::TextField();
    email->setTextInputAction(kv::TextInputAction::next);
    auto* password = new kv::TextField();
    password->setTextInputAction(kv::TextInputAction::done);
    password->setObscured(true);
    w.layout->addWidget(email);
    w.layout->addWidget(password);
    w.show();
    QSignalSpy submitted(password, &kv::TextField::submitted);
    email->setFocus();
    // With the next action, Return passes the focus on to the password field, which follows in the
    // layout.
    QTest::keyClick(email->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(password->lineEdit()->hasFocus());
    EXPECT_EQ(password->lineEdit()->echoMode(), QLineEdit::Password);
    password->setReadOnly(true);
    // Read-only holds back typing and deleting only. Code can still replace the text, and the keys
    // sent next must leave it as it is.
    password->setText(QStringLiteral("from keyboard"));
    QTest::keyClicks(password->lineEdit(), QStringLiteral("xyz"));
    QTest::keyClick(password->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(password->text(), QStringLiteral("from keyboard"));
    // The caret still moves and shows: the line edit itself is not read-only.
    EXPECT_FALSE(password->lineEdit()->isReadOnly());
    QTest::keyClick(password->lineEdit(), Qt::Key_Home);
    EXPECT_EQ(password->lineEdit()->cursorPosition(), 0);
    // With the done action, Return emits submitted once and gives up the focus, even though the
    // field is read-only.
    QTest::keyClick(password->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 1);
    EXPECT_FALSE(password->lineEdit()->hasFocus());
}

TEST_F(Controls, SwitchAndChipsReportTheirInput) {
    Window w;
    auto* toggle = new kv::ToggleSwitch();
    auto* filter = new kv::FilterChip(QStringLiteral("Comedy"));
    auto* input = new kv::InputChip(QStringLiteral("Popular"));
    w.layout->addWidget(toggle);
    w.layout->addWidget(filter);
    w.layout->addWidget(input);
    w.show();
    QSignalSpy toggled(toggle, &kv::ToggleSwitch::toggled);
    QTest::mouseClick(toggle, Qt::LeftButton);
    // A fatal check, because the next line reads the first recorded signal and there must be one.
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    QTest::mouseClick(filter, Qt::LeftButton);
    EXPECT_TRUE(filter->isChecked());
    QSignalSpy removed(input, &kv::InputChip::removeRequested);
    QSignalSpy clicked(input, &kv::InputChip::clicked);
    // Eight pixels from the left edge is on the chip's body, so this is a plain click. The later
    // click on the centre of the remove button must raise only removeRequested, leaving the
    // clicked count at 1.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(8, input->height() / 2));
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(input, Qt::LeftButton, {}, input->removeButtonRect().center());
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(Controls, FlowLayoutWrapsRowsAtTheWidth) {
    QWidget host;
    auto* flow = new kv::FlowLayout(&host);
    QList<QWidget*> items;
    for (int i = 0; i < 5; ++i) {
        auto* item = new QWidget(&host);
        item->setFixedSize(100, 30);
        flow->addWidget(item);
        items.append(item);
    }
    // Three items and two gaps take 3 * 100 + 2 * 8 = 316, which fits in 330; a fourth would need
    // 424. That gives two rows with a gap of 8 between them. All five need 532, so at 1000 they
    // share one row.
    EXPECT_EQ(flow->heightForWidth(330), 30 + 8 + 30);
    EXPECT_EQ(flow->heightForWidth(1000), 30);
    flow->setGeometry(QRect(0, 0, 330, 100));
    // The third item starts after two items and two gaps, 2 * 108 = 216. The fourth opens the
    // second row at 30 + 8 = 38.
    EXPECT_EQ(items[2]->pos(), QPoint(216, 0));
    EXPECT_EQ(items[3]->pos(), QPoint(0, 38));
}

namespace {

// A long wheel gap keeps the test independent of how busy the machine is.
kv::RefreshAreaStyle slowWheelGap() {
    kv::RefreshAreaStyle style;
    style.wheelGestureGapMs = 2000;
    return style;
}

// A refresh area around a list long enough to scroll, resting at its top, with an action that
// counts its runs and lasts as long as the test wants.
struct RefreshFixture {
    RefreshFixture() : area(slowWheelGap()) {
        auto* list = new QListWidget();
        for (int i = 0; i < 200; ++i) list->addItem(QStringLiteral("Movie %1").arg(i));
        area.setContent(list);
        this->list = list;
        // The count rises as soon as the action starts. It then stays pending, looking at holding
        // every 5 ms, so a test decides when the refresh ends by clearing that flag.
        area.addAction([this]() -> QCoro::Task<> {
            ++calls;
            while (holding) co_await QCoro::sleepFor(5ms);
        });
        area.resize(400, 400);
        area.show();
        spin(1ms);
    }
    void wheelUp(int notches) {
        for (int i = 0; i < notches; ++i) {
            const QPointF pos(100, 100);
            // An angle of 120 is one notch of a common wheel, and a positive y turns it up. The
            // event goes to the viewport, where a scroll area receives its wheel input.
            QWheelEvent event(pos, list->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list->viewport(), &event);
        }
    }
    kv::RefreshArea area;
    QListWidget* list;
    int calls = 0;
    bool holding = true;
};

}  // namespace

TEST_F(Controls, TheRefreshAreaRunsItsActionOncePerPull) {
    RefreshFixture f;
    // Twelve notches without a pause are one gesture, so they may start the action only once.
    f.wheelUp(12);
    EXPECT_EQ(f.calls, 1);
    EXPECT_TRUE(f.area.isRefreshing());
    // Pulls and F5 while the action runs start nothing.
    kv::test::dragWith(f.list->viewport(), QPoint(100, 20), QPoint(100, 300));
    QTest::keyClick(f.list, Qt::Key_F5);
    EXPECT_EQ(f.calls, 1);
    f.holding = false;
    ASSERT_TRUE(spinUntil([&] { return !f.area.isRefreshing(); }));
    // The same wheel gesture continuing does not pull again; a new one after a pause does.
    f.wheelUp(4);
    EXPECT_EQ(f.calls, 1);
    // Longer than the 2000 ms wheel gap set in the style, so the notches that follow count as a
    // new gesture.
    spin(2300ms);
    f.wheelUp(4);
    EXPECT_EQ(f.calls, 2);
    ASSERT_TRUE(spinUntil([&] { return !f.area.isRefreshing(); }));
    kv::test::dragWith(f.list->viewport(), QPoint(100, 20), QPoint(100, 300));
    EXPECT_EQ(f.calls, 3);
    ASSERT_TRUE(spinUntil([&] { return !f.area.isRefreshing(); }));
    f.list->setFocus();
    QTest::keyClick(f.list, Qt::Key_F5);
    EXPECT_EQ(f.calls, 4);
}

TEST_F(Controls, TheRefreshAreaIgnoresPullsAwayFromTheTopAndShortDrags) {
    RefreshFixture f;
    f.holding = false;
    // A drag of 40 pixels is too short to refresh. The next one covers 280, enough at the top of
    // the list, but must do nothing once the list is scrolled down.
    kv::test::dragWith(f.list->viewport(), QPoint(100, 20), QPoint(100, 60));
    EXPECT_EQ(f.calls, 0);
    f.list->verticalScrollBar()->setValue(50);
    kv::test::dragWith(f.list->viewport(), QPoint(100, 20), QPoint(100, 300));
    f.wheelUp(1);  // scrolls the list, does not pull
    EXPECT_EQ(f.calls, 0);
}

TEST_F(Controls, APageViewSwipesAndAnimatesBetweenPages) {
    kv::PageView view;
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("page%1").arg(i));
        view.addPage(page);
    }
    view.resize(400, 200);
    view.show();
    QSignalSpy changed(&view, &kv::PageView::currentIndexChanged);
    // The drag goes 150 pixels to the left on a page 400 wide, enough to turn to the next page.
    kv::test::dragWith(view.page(0), QPoint(300, 100), QPoint(150, 100));
    ASSERT_TRUE(spinUntil([&] { return !view.isAnimating(); }));
    EXPECT_EQ(view.currentIndex(), 1);
    EXPECT_EQ(view.page(1)->x(), 0);
    // Only 20 pixels this time, so the view settles back on page 1 and reports no change of index.
    kv::test::dragWith(view.page(1), QPoint(300, 100), QPoint(280, 100), 4, 40ms);
    ASSERT_TRUE(spinUntil([&] { return !view.isAnimating(); }));
    EXPECT_EQ(view.currentIndex(), 1);
    view.animateToPage(2, 60ms);
    // The index changes as soon as the animation is asked for, while position reaches 2.0 only
    // when it ends.
    EXPECT_EQ(view.currentIndex(), 2);
    ASSERT_TRUE(spinUntil([&] { return view.position() == 2.0; }));
    // One change from 0 to 1 and one from 1 to 2; the short drag adds none.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(view.page(0)->isVisible());
}

TEST_F(Controls, TheSkeletonPulseRunsOnlyWhileABlockShows) {
    kv::SkeletonPulse pulse(0.3, 0.7, 40ms);
    EXPECT_FALSE(pulse.isRunning());
    auto block = std::make_unique<kv::SkeletonBlock>(&pulse);
    block->resize(50, 20);
    block->show();
    EXPECT_TRUE(pulse.isRunning());
    // Both start beyond the far end of the pulse's range, so the first value replaces them. If no
    // value came, high - low would be -1 and the last check on them would fail.
    qreal low = 1, high = 0;
    QObject::connect(&pulse, &kv::SkeletonPulse::changed, [&](qreal v) {
        low = std::min(low, v);
        high = std::max(high, v);
    });
    spin(200ms);
    EXPECT_GE(low, 0.3 - 1e-9);
    EXPECT_LE(high, 0.7 + 1e-9);
    EXPECT_GT(high - low, 0.2);
    block->hide();
    EXPECT_FALSE(pulse.isRunning());
    block->show();
    // Destroying a block that is still shown must stop the pulse just as hiding it does.
    block.reset();
    EXPECT_FALSE(pulse.isRunning());
}
