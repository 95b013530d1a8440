/*
 * Checks scaling by a page's aspect ratio in both directions: the width that goes with a target
 * height and the height that goes with a target width. Results are cut, not rounded: for 160 on
 * 1000 x 1500 the width is 160 / 1.5 = 106.67, so 106, and the height is 160 * 1.5 = 240.
 */
#include "Framework/Graphics/DecimalScaling.h"

#include <gtest/gtest.h>

using Quillbeck::Framework::Graphics::DecimalScaling;

TEST(DecimalScalingTest, TruncatesTheDecimalQuotient)
{
    struct Case
    {
        quint32 target, width, height;
        // 64 bits, since 4000000000 * 4000000000 = 1.6e19 is far beyond 32 bits and still below
        // 2^64.
        quint64 widthForHeight, heightForWidth;
    };
    const Case cases[] = {
        {160, 1000, 1500, 106, 240},
        {230, 1000, 1500, 153, 345},
        {1500, 1000, 1500, 1000, 2250},
        {2, 3, 2, 2, 1},      // 2 / 0.6666666666666666666666666667 = 2.99...; 2 * 0.66...67 = 1.33...
        {3, 3, 1, 9, 0},      // 3 * 0.3333333333333333333333333333 = 0.99...: the decimal result, truncated
        {1, 3, 1, 3, 0},
        {100, 7, 7, 100, 100},
        {4000000000u, 4000000000u, 1, 4000000000u * 4000000000ull, 1},
        {1, 1, 4000000000u, 0, 4000000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " of " << c.width << "x" << c.height);
        EXPECT_EQ(DecimalScaling::WidthForHeight(c.target, c.width, c.height), c.widthForHeight);
        EXPECT_EQ(DecimalScaling::HeightForWidth(c.target, c.width, c.height), c.heightForWidth);
    }
}
