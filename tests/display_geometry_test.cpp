// The layout arithmetic: worked examples, halves to even, and the degenerate client sizes.
#include "viewer/display_geometry.h"

#include <gtest/gtest.h>

namespace {

struct LayoutCase {
    const char* what;
    int clientW, clientH, tbh, imageW, imageH;
    DisplayLayout expected;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

// The text in `what` is printed with each failed figure, since the test's own name tells only the
// index.
TEST_P(Layout, MatchesTheWorkedFigures) {
    const LayoutCase& c = GetParam();
    const DisplayLayout got = ComputeLayout(c.clientW, c.clientH, c.tbh, c.imageW, c.imageH);
    EXPECT_EQ(got.DisplayW, c.expected.DisplayW) << c.what;
    EXPECT_EQ(got.DisplayH, c.expected.DisplayH) << c.what;
    EXPECT_EQ(got.OffsetX, c.expected.OffsetX) << c.what;
    EXPECT_EQ(got.OffsetY, c.expected.OffsetY) << c.what;
}

// The height free for the picture is clientH - tbh - 25. In the first case 400 - 55 - 25 = 320, so
// 640 x 480 shrinks to 427 x 320, and the margin (500 - 427) / 2 = 36.5 goes to the even 36. A
// free height below zero still gives a definite result: with clientH 60 it is -20, and the top is
// 55 + (-20 - 375) / 2 = -142.5, which becomes -142.
INSTANTIATE_TEST_SUITE_P(
    DisplayGeometry, Layout,
    ::testing::Values(
        LayoutCase{"photo, panel hidden", 500, 400, 55, 640, 480, {427, 320, 36, 55}},
        LayoutCase{"placeholder, panel shown", 700, 500, 210, 500, 220, {602, 265, 49, 210}},
        LayoutCase{"a margin of 73 halves to 36", 473, 280, 55, 400, 200, {400, 200, 36, 55}},
        LayoutCase{"a margin of 75 halves to 38", 475, 280, 55, 400, 200, {400, 200, 38, 55}},
        LayoutCase{"picture exactly the free area", 640, 560, 55, 640, 480, {640, 480, 0, 55}},
        LayoutCase{"wide picture in a tall window", 400, 600, 55, 800, 100, {400, 50, 0, 290}},
        LayoutCase{"minimised", 0, 0, 55, 640, 480, {0, 0, 0, 15}},
        LayoutCase{"no height left for the picture", 500, 80, 55, 640, 480, {0, 0, 250, 55}},
        LayoutCase{"client lower than the band", 500, 60, 55, 640, 480, {500, 375, 0, -142}},
        LayoutCase{"no picture: the empty area, centred", 500, 400, 55, 0, 0, {500, 220, 0, 105}},
        LayoutCase{"no picture in a small window", 300, 200, 210, 0, 0, {500, 220, -100, 82}}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

}  // namespace
