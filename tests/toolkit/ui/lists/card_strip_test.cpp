// The card strip and the card delegate base: one row of fixed-size cells, activation by click
// and by Return, the wheel scrolling sideways, the hovered cell painted as hovered.

#include "toolkit/ui/lists/card_strip.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "tests/support/run_task.h"
#include "toolkit/ui/lists/card_delegate.h"
#include "toolkit/ui/lists/value_list_model.h"
#include "toolkit/ui/theme/theme_manager.h"

using kv::test::spin;

namespace {

// Paints each card in one colour: red when hovered, blue otherwise.
class FlatDelegate : public kv::CardDelegate {
public:
    using kv::CardDelegate::CardDelegate;
    mutable int painted = 0;

protected:
    void paintCard(QPainter& painter, const QRectF& rect, const QModelIndex&,
                   const kv::CardState& state) const override {
        ++painted;
        painter.fillRect(rect, state.hovered ? Qt::red : Qt::blue);
    }
};

struct StripFixture : ::testing::Test {
    StripFixture() {
        // Eight cells of 110 pixels, a card and its gap, make 880 against a strip 350 wide, so
        // there is something to scroll.
        model.setItems({"a", "b", "c", "d", "e", "f", "g", "h"});
        delegate.setCardSize({100, 150});
        delegate.setGap({10, 0});
        strip.setItemDelegate(&delegate);
        strip.setModel(&model);
        strip.setStripHeight(150);
        strip.resize(350, 150);
        strip.show();
        // Grabs and mouse events need a window that is really on screen. The check is not a fatal
        // one because gtest's ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&strip));
    }
    // In viewport coordinates, as the mouse events need. The centre is that of the cell with its
    // gap, yet it still falls on the card: row 1 spans 110 to 219, its centre is 164 and its card
    // ends at 209.
    QPoint centreOf(int row) { return strip.visualRect(model.index(row)).center(); }

    // Members are destroyed in reverse order, so the strip goes first, while the model and
    // delegate it was given still exist. Keep it last.
    kv::ValueListModel<QString> model;
    FlatDelegate delegate;
    kv::CardStrip strip;
};

TEST_F(StripFixture, CellsSitInOneRowAGapApart) {
    EXPECT_EQ(strip.height(), 150);
    for (int row = 0; row < 3; ++row) {
        const QRect cell = strip.visualRect(model.index(row));
        EXPECT_EQ(cell.topLeft(), QPoint(row * 110, 0)) << row;
        EXPECT_EQ(cell.size(), QSize(110, 150)) << row;
        // The card fills the first 100 pixels of its cell; the 10 left over on the right are the
        // gap.
        EXPECT_EQ(delegate.cardRect(cell), QRect(QPoint(row * 110, 0), QSize(100, 150)));
    }
    // The gap is not painted: the page behind shows through. (The pointer may rest on a card,
    // so a card is either colour.)
    const auto painted = [](const QColor& c) { return c == Qt::blue || c == Qt::red; };
    // The point at 160 lies on the second card, which covers 110 to 209, and waiting for its
    // colour proves the strip has painted. Only then does the unpainted pixel at 105, in the gap
    // from 100 to 109, mean anything.
    ASSERT_TRUE(kv::test::spinUntil(
        [&] { return painted(strip.viewport()->grab().toImage().pixelColor(160, 75)); }));
    EXPECT_FALSE(painted(strip.viewport()->grab().toImage().pixelColor(105, 75)));
}

TEST_F(StripFixture, AClickAndReturnActivateTheCardUnderThem) {
    QSignalSpy activated(&strip, &kv::CardStrip::cardActivated);
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, centreOf(2));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toModelIndex().row(), 2);
    strip.setFocus();
    strip.setCurrentIndex(model.index(1));
    QTest::keyClick(&strip, Qt::Key_Return);
    ASSERT_EQ(activated.count(), 2);
    EXPECT_EQ(activated.at(1).at(0).toModelIndex().row(), 1);
    // Right moves the current card from row 1 to row 2, and the keypad's Enter must activate it
    // just as Return does.
    QTest::keyClick(&strip, Qt::Key_Right);
    QTest::keyClick(&strip, Qt::Key_Enter);
    ASSERT_EQ(activated.count(), 3);
    EXPECT_EQ(activated.at(2).at(0).toModelIndex().row(), 2);
}

TEST_F(StripFixture, SidewaysOrShiftedWheelScrollsTheStripAPlainOneScrollsThePage) {
    struct Case {
        const char* name;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        bool scrolls;
    };
    const Case cases[] = {
        {"plain vertical", QPoint(0, -120), Qt::NoModifier, false},
        {"shift vertical", QPoint(0, -120), Qt::ShiftModifier, true},
        {"sideways", QPoint(-120, 0), Qt::NoModifier, true},
    };
    QScrollBar* bar = strip.horizontalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    const QPoint at = centreOf(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the left end, so a value above 0 can only come from its own turn.
        bar->setValue(0);
        QWheelEvent turn(at, strip.viewport()->mapToGlobal(at), QPoint(), c.angle, Qt::NoButton,
                         c.modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip.viewport(), &turn);
        EXPECT_EQ(bar->value() > 0, c.scrolls);
        EXPECT_EQ(turn.isAccepted(), c.scrolls);  // an ignored turn goes to the page around
        EXPECT_EQ(strip.verticalScrollBar()->value(), 0);
    }

    // At the start, a turn back passes on too.
    bar->setValue(0);
    // A positive sideways angle scrolls towards the start, where the strip already is, so the
    // event must stay unaccepted.
    QWheelEvent back(at, strip.viewport()->mapToGlobal(at), QPoint(), QPoint(120, 0), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip.viewport(), &back);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(back.isAccepted());
}

TEST_F(StripFixture, TheCardUnderThePointerPaintsAsHovered) {
    QTest::mouseMove(strip.viewport(), centreOf(1));
    // The hover arrives through the event loop, so the test waits for the index first and then for
    // the repaint that shows it.
    ASSERT_TRUE(kv::test::spinUntil([&] { return strip.hoveredIndex().row() == 1; }));
    ASSERT_TRUE(kv::test::spinUntil([&] {
        const QImage image = strip.viewport()->grab().toImage();
        return image.pixelColor(centreOf(1)) == QColor(Qt::red) &&
               image.pixelColor(centreOf(0)) == QColor(Qt::blue);
    }));
}

TEST_F(StripFixture, OnlyKeyboardFocusRingsTheCurrentCard) {
    const QColor ring = kv::currentTheme().color(kv::ColorRole::primary);
    // Samples a pixel 2 to the right of the card's left edge at half its height of 150, where a
    // focus ring would be drawn.
    const auto edgeOf = [&](int row) {
        return strip.viewport()->grab().toImage().pixelColor(
            strip.visualRect(model.index(row)).left() + 2, 75);
    };
    strip.setCurrentIndex(model.index(0));
    strip.setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, centreOf(0));
    ASSERT_TRUE(strip.hasFocus());
    // Leaves time for a repaint, so that a ring drawn after the click would be seen by the next
    // check.
    spin(std::chrono::milliseconds(20));
    EXPECT_NE(edgeOf(0), ring);
    // The first key press turns the ring on, and it has to appear on the new current card, not on
    // the one left behind.
    QTest::keyClick(&strip, Qt::Key_Right);
    EXPECT_EQ(strip.currentIndex().row(), 1);
    ASSERT_TRUE(kv::test::spinUntil([&] { return edgeOf(1) == ring; }));
    EXPECT_NE(edgeOf(0), ring);
}

TEST(CardDelegate, ANewCardSizeChangesTheCells) {
    FlatDelegate delegate;
    QSignalSpy changed(&delegate, &kv::CardDelegate::cardSizeChanged);
    delegate.setGap({12, 8});
    delegate.setCardSize({200, 300});
    delegate.setCardSize({200, 300});
    // The gap gives one signal and the first card size another; setting the same size again gives
    // none.
    EXPECT_EQ(changed.count(), 2);
    // A cell is the card plus its gap: 200 + 12 = 212 wide and 300 + 8 = 308 high.
    EXPECT_EQ(delegate.sizeHint({}, {}), QSize(212, 308));
}

}  // namespace
