// The mouse on the main viewer's display: splashes where the left button goes, the data map's
// region placed by a right click, and every message passed on to the control's procedure.
#include "viewer/display_mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/coordinates.h"
#include "tests/support/seen_messages.h"
#include "tests/support/viewer_run.h"
#include "viewer/display_geometry.h"
#include "viewer/main_dialog.h"

namespace {

class DisplayMouseTest : public ::testing::Test {
  protected:
    ViewerRun viewer_;
};

// The square a splash covers at (x, y), inside the field.
int SquareCells(const ViewerState& s, int x, int y) {
    // Works out the expected count separately from the splash code, from the radius and display
    // size of the moment. Changing RipRad or resizing between the splash and this call would give
    // the wrong count.
    const int r = s.Params.RipRad;
    const int w = std::min(x + r, s.DisplayW - 1) - std::max(x - r, 0) + 1;
    const int h = std::min(y + r, s.DisplayH - 1) - std::max(y - r, 0) + 1;
    // Each side is held at 0 before multiplying. For a point such as (-500, -500) both widths are
    // negative, and their product would be a large positive count.
    return std::max(w, 0) * std::max(h, 0);
}

TEST_F(DisplayMouseTest, APressSplashesOnceAndADragAtEveryMove) {
    viewer_.Run(kNoTicks, [](ViewerState& s) {
        // The points used below, up to x = 70 plus the radius, must lie inside the display, or the
        // squares would be cut and the heights read elsewhere.
        ASSERT_GT(s.DisplayW, 100);
        WindowHandle display = s.DisplayControl;
        InjectMouse(display, MouseAction::Move, 30, 30, 0);  // no button: nothing
        EXPECT_EQ(StirredCells(s), 0);

        InjectMouse(display, MouseAction::Press, 30, 30, MK_LBUTTON);
        EXPECT_EQ(StirredCells(s), SquareCells(s, 30, 30));
        EXPECT_EQ(HeightAt(s, 30, 30), s.Params.Disturb);
        // The corner is stirred as much as the centre, so the splash is a full square and not a
        // disc; the cell one past the radius stays at 0.
        EXPECT_EQ(HeightAt(s, 30 + s.Params.RipRad, 30 - s.Params.RipRad), s.Params.Disturb);
        EXPECT_EQ(HeightAt(s, 30 + s.Params.RipRad + 1, 30), 0);
        InjectMouse(display, MouseAction::Release, 30, 30, MK_LBUTTON);
        EXPECT_EQ(StirredCells(s), SquareCells(s, 30, 30));

        // Leaves the field still again, so the next count holds only the splashes made after it.
        ResizeWindow(s);
        s.Params.RipRad = 2;  // read at every message
        InjectMouse(display, MouseAction::Press, 10, 20, MK_LBUTTON);
        for (const int x : {40, 70}) InjectMouse(display, MouseAction::Move, x, 20, MK_LBUTTON);
        InjectMouse(display, MouseAction::Release, 70, 20, MK_LBUTTON);
        // A radius of 2 gives 5 x 5 = 25 cells. The press and the two moves are 30 apart, so their
        // squares do not overlap and the counts simply add up.
        EXPECT_EQ(StirredCells(s), 3 * 25);
        for (const int x : {10, 40, 70}) EXPECT_EQ(HeightAt(s, x, 20), s.Params.Disturb);
    });
}

TEST_F(DisplayMouseTest, LockedDragsLeaveNoTraceAlsoAfterUnlocking) {
    viewer_.Run(kNoTicks, [](ViewerState& s) {
        s.LockImage = 1;
        InjectMouse(s.DisplayControl, MouseAction::Press, 40, 40, MK_LBUTTON);
        InjectMouse(s.DisplayControl, MouseAction::Move, 60, 50, MK_LBUTTON);
        InjectMouse(s.DisplayControl, MouseAction::Release, 60, 50, MK_LBUTTON);
        EXPECT_EQ(StirredCells(s), 0);
        s.LockImage = 0;
        // Taken from the background, because an unstirred field has to show exactly that picture
        // after the ticks.
        const PixelSnapshot still = s.BgSnapshot;
        for (int tick = 0; tick < 5; ++tick) AnimationTick(s);
        EXPECT_EQ(StirredCells(s), 0);
        EXPECT_EQ(s.OutSnapshot.words, still.words);
    });
}

// A drag that leaves the display goes on reporting points outside it: they stir the edge they
// are near, as far as their square reaches into the field, and nothing beyond.
TEST_F(DisplayMouseTest, DragBeyondTheDisplaySplashesOnlyInsideIt) {
    viewer_.Run(kNoTicks, [](ViewerState& s) {
        const int r = s.Params.RipRad;
        const int w = s.DisplayW;
        const int h = s.DisplayH;
        WindowHandle display = s.DisplayControl;
        // The drag begins inside the display, and the resize after it wipes the splash of the
        // press, so that each point below is counted alone.
        InjectMouse(display, MouseAction::Press, 5, 5, MK_LBUTTON);
        ResizeWindow(s);
        struct Beyond {
            int x, y;
        };
        // The first four points lie just outside one edge each and still reach in; the last two
        // are too far away, and SquareCells gives 0 for them.
        for (const Beyond p : {Beyond{-2, 20}, Beyond{w + 1, 20}, Beyond{20, -3}, Beyond{20, h},
                               Beyond{-500, -500}, Beyond{w + 900, h + 900}}) {
            InjectMouse(display, MouseAction::Move, p.x, p.y, MK_LBUTTON);
            EXPECT_EQ(StirredCells(s), SquareCells(s, p.x, p.y)) << p.x << "," << p.y;
            ResizeWindow(s);
        }
        InjectMouse(display, MouseAction::Move, -2, 20, MK_LBUTTON);
        EXPECT_EQ(HeightAt(s, 0, 20), s.Params.Disturb);
        // Centred on column -2, the square ends at column r - 2, and its lowest row is 20 + r.
        // This cell is therefore its last corner, and column r - 1 is the first one untouched.
        EXPECT_EQ(HeightAt(s, r - 2, 20 + r), s.Params.Disturb);
        EXPECT_EQ(HeightAt(s, r - 1, 20), 0);
        InjectMouse(display, MouseAction::Release, -2, 20, MK_LBUTTON);
        EXPECT_TRUE(IsWindow(s.MainDialog));
    });
}

// With the map shown, a right click centres the map's region on the point, never starting
// before the display's corner: a 50 x 50 map on a 400 x 300 display, clicked at (10, 290).
TEST_F(DisplayMouseTest, RightClickCentresTheMapRegionWithinTheDisplay) {
    viewer_.Run("[All]\nMapX= 7\nMapY= 9\n", [](ViewerState& s) {
        // WM_CONTEXTMENU carries screen coordinates, unlike the button messages, so the point is
        // converted before it is packed.
        const Point onDisplay = ClientToScreen(s.DisplayControl, {10, 290});
        const LParam at = MakeLParam(onDisplay.x, onDisplay.y);
        const auto display = reinterpret_cast<WParam>(s.DisplayControl);

        InjectMouse(s.DisplayControl, MouseAction::Press, 20, 20, MK_RBUTTON);
        InjectMouse(s.DisplayControl, MouseAction::Release, 20, 20, MK_RBUTTON);
        EXPECT_EQ(s.MapX, 7);  // the map is closed
        EXPECT_EQ(s.MapY, 9);

        s.MapShown = 1;
        // Only the stored size is changed, not the window. The message is therefore given straight
        // to NewGraphicProc, and ResizeWindow later brings back the real size.
        s.DisplayW = 400;
        s.DisplayH = 300;
        NewGraphicProc(s.DisplayControl, WM_CONTEXTMENU, display, at);
        // 10 - 25 = -15 is raised to 0, while 290 - 25 = 265 stays. The far side is not fitted in
        // the same way: 265 + 50 = 315 runs past the display's 300.
        EXPECT_EQ(s.MapX, 0);
        EXPECT_EQ(s.MapY, 265);

        s.DisplayW = 0;  // minimised: the region starts at the display's corner, not before it
        s.DisplayH = 0;
        NewGraphicProc(s.DisplayControl, WM_CONTEXTMENU, display, at);
        EXPECT_EQ(s.MapX, 0);
        EXPECT_EQ(s.MapY, 0);

        ResizeWindow(s);
        // With an odd size the half is rounded down: 11 / 2 = 5, so a click at (60, 40) starts the
        // region at (55, 35).
        s.MapW = 11;
        s.MapH = 11;
        InjectMouse(s.DisplayControl, MouseAction::Press, 60, 40, MK_RBUTTON);
        InjectMouse(s.DisplayControl, MouseAction::Release, 60, 40, MK_RBUTTON);
        EXPECT_EQ(s.MapX, 55);
        EXPECT_EQ(s.MapY, 35);
        EXPECT_EQ(StirredCells(s), 0);
    });
}

// RecordControl is used as a plain function pointer and cannot capture anything, so its record has
// to be static. It outlives a test, which is why the user clears it first.
std::vector<Seen>& ControlSeen() {
    static std::vector<Seen> seen;
    return seen;
}

std::intptr_t RecordControl(WindowHandle, std::uint32_t message, WParam wParam, LParam lParam) {
    ControlSeen().push_back({message, wParam, lParam});
    return 0;
}

TEST_F(DisplayMouseTest, EveryMessageReachesTheControlsOwnProcedure) {
    WindowProc own = nullptr;
    viewer_.Run(kNoTicks, [&own](ViewerState& s) {
        ControlSeen().clear();
        // The recorder takes the place of the control's procedure and passes nothing on. The real
        // one is kept outside the script and must be put back before the window closes.
        own = std::exchange(s.OldDisplayProc, RecordControl);
        EXPECT_NE(own, nullptr);
        InjectMouse(s.DisplayControl, MouseAction::Press, 12, 14, MK_LBUTTON);
        InjectMouse(s.DisplayControl, MouseAction::Release, 12, 14, MK_LBUTTON);
        InjectMouse(s.DisplayControl, MouseAction::Press, 12, 14, MK_RBUTTON);
        InjectMouse(s.DisplayControl, MouseAction::Release, 12, 14, MK_RBUTTON);
        const Point screen = ClientToScreen(s.DisplayControl, {12, 14});
        // The button messages carry client coordinates and the button state after the event, hence
        // 0 on release. The right release is followed by WM_CONTEXTMENU with the control's handle
        // and the screen point.
        const std::vector<Seen> expected = {
            {WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(12, 14)},
            {WM_LBUTTONUP, 0, MakeLParam(12, 14)},
            {WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(12, 14)},
            {WM_RBUTTONUP, 0, MakeLParam(12, 14)},
            {WM_CONTEXTMENU, reinterpret_cast<WParam>(s.DisplayControl),
             MakeLParam(screen.x, screen.y)},
        };
        EXPECT_EQ(ControlSeen(), expected);
        EXPECT_EQ(StirredCells(s), SquareCells(s, 12, 14));
        s.OldDisplayProc = own;
    });
    // The control has its own procedure back once the dialog is gone.
    EXPECT_EQ(Viewer().OldDisplayProc, nullptr);
}

TEST(Coordinates, ClientAndScreenMeetThroughEveryWindow) {
    WindowHandle dialog = CreateDialogWindow("points", 0, 70, 50, 300, 200, nullptr);
    WindowHandle control =
        AddControl(dialog, ControlKind::Display, 500, "", SS_NOTIFY, 30, 20, 120, 90);
    ShowWindow(dialog, ShowCommand::Normal);
    ProcessPendingMessages();
    const Rect screen = GetWindowRect(control);
    EXPECT_EQ(ClientToScreen(control, {5, 6}), (Point{screen.left + 5, screen.top + 6}));
    EXPECT_EQ(ScreenToClient(control, {screen.left, screen.top - 4}), (Point{0, -4}));
    // The control sits at (30, 20) in the dialog, so (10, -5) becomes (40, 15). The array is
    // changed in place, and the next call goes on from those dialog coordinates to the screen, for
    // which the null handle stands.
    Point points[] = {{0, 0}, {10, -5}};
    MapWindowPoints(control, dialog, points);
    EXPECT_EQ(points[0], (Point{30, 20}));
    EXPECT_EQ(points[1], (Point{40, 15}));
    MapWindowPoints(dialog, nullptr, points);
    EXPECT_EQ(points[0], (Point{screen.left, screen.top}));
    DestroyWindow(dialog);
    MapWindowPoints(control, nullptr, points);  // gone: the points stay
    EXPECT_EQ(points[0], (Point{screen.left, screen.top}));
    ProcessPendingMessages();
}

}  // namespace
