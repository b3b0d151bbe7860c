// The loading placeholder of a card row: how many cards each width class shows, and that
// they are drawn where the row says.

#include "app/widgets/posters/skeleton_row.h"

#include <gtest/gtest.h>

#include "toolkit/ui/theme/theme_manager.h"

namespace {

TEST(SkeletonRow, CardsByWidthClassAndDrawnInPlace) {
    const std::pair<int, int> cases[] = {{1300, 8}, {1200, 8}, {1199, 6}, {900, 6},
                                         {899, 5},  {600, 5},  {599, 3},  {320, 3}};
    for (const auto& [width, count] : cases) {
        EXPECT_EQ(SkeletonRow::cardCount(width), count) << width;
    }
    SkeletonRow row;
    row.resize(700, row.height());
    EXPECT_EQ(row.height(), 264);
    const QImage image = row.grab().toImage();
    const QColor grey = kv::currentTheme().color(kv::ColorRole::divider);
    EXPECT_EQ(image.pixelColor(90, 16), grey);  // the title bar
    // Five cards 140 wide, 12 apart from x 16: the fifth box and bar, then nothing.
    const int fifth = 16 + 4 * 152;
    EXPECT_EQ(image.pixelColor(fifth + 70, 44 + 90), grey);
    EXPECT_EQ(image.pixelColor(fifth + 70, 44 + 196), grey);
    EXPECT_NE(image.pixelColor(fifth + 70, 44 + 184), grey);  // the gap between box and bar
    EXPECT_NE(image.pixelColor(fifth - 6, 44 + 90), grey);    // the gap between cards
}

}  // namespace
