// Where a window opens so that a person can reach it: a place wholly on a screen is kept
// exactly; otherwise the window moves onto the screen it lies on most, shrunk only when larger.
#include <gtest/gtest.h>

#include <QList>
#include <QRect>

#include "platform/qt/qt_window.h"

namespace {

// A window's outer rectangle, the screen areas, and where the window should end up. The four
// numbers of a QRect are left, top, width and height.
struct PlaceCase {
    const char* name;
    QRect outer;
    QList<QRect> areas;
    QRect reached;
};

const QRect kScreen(0, 0, 1600, 1000);
// Lies to the left of the main screen and lower: x from -1280 to -1, y from 200 to 999.
const QRect kLeftScreen(-1280, 200, 1280, 800);

class ReachablePlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ReachablePlace, IsKeptOrMovedOntoAScreen) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(ReachableOuter(c.outer, c.areas), c.reached);
}

// Some results worked out: 1400 + 500 passes the right edge at 1600, so the window moves to 1600 -
// 500 = 1100. At 900 + 480 it hangs below 1000 and moves up to 520. The height 1290 does not fit
// and becomes 1000 at top 0, while the left edge stays at 300, since 300 + 1262 is within 1600.
// Two rows stick out by 8 pixels, at the left and at the bottom (528 + 480 = 1008), and are still
// kept: an overhang as small as a window border does not count as off the screen.
INSTANTIATE_TEST_SUITE_P(
    Windows, ReachablePlace,
    ::testing::Values(
        PlaceCase{"WhollyOnTheScreenIsKept", {300, 300, 500, 330}, {kScreen}, {300, 300, 500, 330}},
        PlaceCase{
            "ABorderPastTheLeftEdgeIsKept", {-8, 40, 640, 480}, {kScreen}, {-8, 40, 640, 480}},
        PlaceCase{"ABorderPastTheBottomIsKept", {0, 528, 640, 480}, {kScreen}, {0, 528, 640, 480}},
        PlaceCase{
            "TitleBarAboveTheScreenComesDown", {200, -30, 500, 400}, {kScreen}, {200, 0, 500, 400}},
        PlaceCase{
            "BottomBelowTheScreenComesUp", {502, 725, 502, 532}, {kScreen}, {502, 468, 502, 532}},
        PlaceCase{
            "PastTheRightEdgeComesLeft", {1400, 100, 500, 400}, {kScreen}, {1100, 100, 500, 400}},
        PlaceCase{"TallerThanTheScreenIsShrunkAtItsColumn",
                  {300, 200, 1262, 1290},
                  {kScreen},
                  {300, 0, 1262, 1000}},
        PlaceCase{"WiderAndTallerIsShrunkToTheScreen", {-50, -50, 3000, 2000}, {kScreen}, kScreen},
        PlaceCase{"FarOffEveryScreenGoesToTheNearest",
                  {-16777216, 400, 640, 480},
                  {kScreen, kLeftScreen},
                  {-1280, 400, 640, 480}},
        PlaceCase{"OnTheSecondScreenIsKept",
                  {-1000, 300, 640, 480},
                  {kScreen, kLeftScreen},
                  {-1000, 300, 640, 480}},
        PlaceCase{"HangingOffTheSecondScreenStaysOnIt",
                  {-1000, 900, 640, 480},
                  {kScreen, kLeftScreen},
                  {-1000, 520, 640, 480}},
        PlaceCase{"NoScreensKeepsThePlace", {10, 10, 100, 100}, {}, {10, 10, 100, 100}}),
    [](const ::testing::TestParamInfo<PlaceCase>& param) { return std::string(param.param.name); });

}  // namespace
