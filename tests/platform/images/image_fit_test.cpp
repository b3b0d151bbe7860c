/*
 * Checks the fitting arithmetic on a 200 x 100 source: the drawn size for each fit, the size to
 * decode at, and where the image lands in its box.
 */
#include "platform/images/image_fit.h"

#include <gtest/gtest.h>

using kv::ImageFit;

TEST(ImageFit, SizesAndDecodeSizes) {
    struct Case {
        ImageFit fit;
        QSizeF box;
        QSizeF drawn;  // of a 200 x 100 image
    };
    // For example, cover in 50 x 50 takes the larger of 50/200 and 50/100, so the scale is 0.5 and
    // the result 100 x 50. The fit none shrinks to the box but does not enlarge.
    const Case cases[] = {
        {ImageFit::none, {100, 100}, {100, 50}},     {ImageFit::none, {400, 400}, {200, 100}},
        {ImageFit::contain, {400, 400}, {400, 200}}, {ImageFit::cover, {100, 100}, {200, 100}},
        {ImageFit::cover, {50, 50}, {100, 50}},      {ImageFit::fill, {30, 70}, {30, 70}},
        {ImageFit::fitWidth, {100, 10}, {100, 50}},  {ImageFit::fitHeight, {10, 50}, {100, 50}},
        {ImageFit::contain, {100, 0}, {100, 50}},  // height unbounded
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kv::fittedSize({200, 100}, c.box, c.fit), c.drawn)
            << int(c.fit) << " " << c.box.width() << "x" << c.box.height();
    }
    // Decoding never goes above the source, and counts device pixels.
    EXPECT_EQ(kv::decodeSize({200, 100}, {50, 50}, ImageFit::cover, 1), QSize(100, 50));
    // At ratio 2 the box is 100 x 100 device pixels, which cover fills with exactly the source
    // size.
    EXPECT_EQ(kv::decodeSize({200, 100}, {50, 50}, ImageFit::cover, 2), QSize(200, 100));
    EXPECT_EQ(kv::decodeSize({200, 100}, {400, 400}, ImageFit::contain, 1), QSize(200, 100));
    // Contain gives 100 x 50, leaving 50 free below: bottom alignment moves y to 50, while right
    // alignment has no spare width to use.
    EXPECT_EQ(kv::placeImage({200, 100}, QRectF(0, 0, 100, 100), ImageFit::contain,
                             Qt::AlignBottom | Qt::AlignRight),
              QRectF(0, 50, 100, 50));
}
