// The whole screen's display on two monitors of different sizes (the offscreen platform's, one
// beside the other): each monitor shows the picture fitted to it, black around, the water over
// all of it.
#include <gtest/gtest.h>

#include "platform/surface.h"
#include "platform/window.h"
#include "viewer/display_geometry.h"
#include "viewer/viewer_state.h"

namespace {

constexpr std::uint32_t kRed = 0x00FF0000;  // a snapshot's 0x00RRGGBB
constexpr std::uint32_t kBlue = 0x000000FF;
constexpr std::uint32_t kBlack = 0;

// Screens of this test: 800 x 600 at (0, 0) and 640 x 480 at (800, 0).
TEST(WholeScreenLayout, EachMonitorShowsThePictureFittedToIt) {
    ViewerState state;
    state.place = &kScreensaverPlace;
    state.MainDialog = CreateDialogWindow("screens", 0, 0, 0, 1440, 600, nullptr);
    state.DisplayControl =
        AddControl(state.MainDialog, ControlKind::Display, kDisplayId, "", 0, 0, 0, 1440, 600);
    // A 4:3 picture, red on the left, blue on the right.
    state.ImageBitmap = NewBitmap(400, 300);
    AttachSurface(state.ImageBitmap);
    DrawBox(0, 0, 200, 300, 0, kColorNone, 0x000000FF, 0);
    DrawBox(200, 0, 400, 300, 0, kColorNone, 0x00FF0000, 0);
    state.ImageW = 400;
    state.ImageH = 300;

    ResizeWindow(state);
    ASSERT_EQ(state.DisplayW, 1440);
    ASSERT_EQ(state.DisplayH, 600);
    EXPECT_EQ(state.Field.DisplayW, 1440) << "the water lies over both monitors";
    const auto at = [&state](int x, int y) {
        return state.BgSnapshot.Pixels()[static_cast<std::size_t>(y) * 1440 + x] & 0xFFFFFF;
    };
    // The left monitor, 800 x 600, holds the picture whole at twice its size.
    EXPECT_EQ(at(5, 5), kRed);
    EXPECT_EQ(at(395, 595), kRed);
    EXPECT_EQ(at(405, 5), kBlue);
    EXPECT_EQ(at(795, 595), kBlue);
    // The right one, 640 x 480, at 1.6 times, and nothing of the left one's picture.
    EXPECT_EQ(at(805, 5), kRed);
    EXPECT_EQ(at(1115, 475), kRed);
    EXPECT_EQ(at(1125, 5), kBlue);
    EXPECT_EQ(at(1435, 475), kBlue);
    // Below it the desktop's area no monitor shows stays black.
    EXPECT_EQ(at(1000, 500), kBlack);
    EXPECT_EQ(at(1435, 595), kBlack);

    DeleteBitmap(state.ImageBitmap);
    DestroyWindow(state.MainDialog);
    ProcessPendingMessages();
}

}  // namespace
