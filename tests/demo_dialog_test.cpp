// The demo program: its window, mouse splashes on the field, its rounding, a missing picture.
#include "apps/demo_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/qt/qt_window.h"
#include "system/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

using namespace plashdemo;

namespace {

// The demo reads "foot.bmp" from the current directory: by default the program folder, where
// the build puts it.
void RunDemo(const std::function<void()>& script, const std::string& folder = ProgramFolder()) {
    // The default argument ProgramFolder() serves the tests that need the picture; a test that
    // wants it missing passes another folder. The object lives until the function returns, so it
    // covers the whole run of the program.
    CurrentDirectory here(folder);
    // Demo() is one state shared by the tests in this file, so each run starts from a fresh one.
    // Otherwise the field and snapshots of the run before would still be there.
    Demo() = DemoState{};
    // The dialog is passed as a function because no window exists yet here: the handle can only be
    // read once MainEntry has stored it.
    RunProgram(
        MainEntry, [] { return Demo().Dialog; }, script);
}

// Cells of the buffer that splashes add into that differ from `before`, as (x, y) pairs.
std::vector<std::pair<int, int>> ChangedCells(const std::vector<std::int32_t>& before) {
    // Both sides are read at the present CurOff, so the result means something only while no step
    // has run since `before` was copied. Heights must also still have the size it had then.
    const RippleField& f = Demo().Field;
    std::vector<std::pair<int, int>> changed;
    for (int y = 0; y < f.DisplayH; ++y) {
        for (int x = 0; x < f.DisplayW; ++x) {
            // The buffer starts at CurOff inside Heights and is stored row by row. On a 500 wide
            // field the cell (10, 10) is at CurOff + 5010.
            const auto i = static_cast<std::size_t>(f.CurOff + y * f.DisplayW + x);
            if (f.Heights[i] != before[i]) changed.emplace_back(x, y);
        }
    }
    return changed;
}

TEST(DemoDialog, WindowHasCaptionPlaceAndClientSize) {
    RunDemo([] {
        WindowHandle dialog = Demo().Dialog;
        EXPECT_EQ(GetWindowText(dialog), "Water Ripple");
        const Rect client = GetClientRect(dialog);
        EXPECT_EQ(client.Width(), 500);
        EXPECT_EQ(client.Height(), 220);
        const Rect outer = GetWindowRect(dialog);
        EXPECT_EQ(outer.left, 300);
        EXPECT_EQ(outer.top, 300);
        EXPECT_EQ(GetClientRect(GetDlgItem(dialog, kDemoDisplayId)).Width(), 500);
        // The picture fills the display, and the field has the display's size.
        EXPECT_EQ(Demo().Field.DisplayW, 500);
        EXPECT_EQ(Demo().Field.DisplayH, 220);
    });
}

struct PressCase {
    int x, y;
    int x0, y0, x1, y1;  // the square of cells that must change, inclusive
};

class DemoPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(DemoPress, LeftPressAddsDisturbToTheClippedSquare) {
    const PressCase c = GetParam();
    RunDemo([c] {
        const std::vector<std::int32_t> before = Demo().Field.Heights;
        InjectMouse(GetDlgItem(Demo().Dialog, kDemoDisplayId), MouseAction::Press, c.x, c.y,
                    MK_LBUTTON);
        // Built row by row, left to right, which is the order ChangedCells reports in. The vectors
        // compare element by element, so swapping the loops would fail even with the right cells.
        std::vector<std::pair<int, int>> expected;
        for (int y = c.y0; y <= c.y1; ++y) {
            for (int x = c.x0; x <= c.x1; ++x) expected.emplace_back(x, y);
        }
        EXPECT_EQ(ChangedCells(before), expected);
        const RippleField& f = Demo().Field;
        const auto centre = static_cast<std::size_t>(f.CurOff + c.y * f.DisplayW + c.x);
        EXPECT_EQ(f.Heights[centre] - before[centre], 512);
        InjectMouse(GetDlgItem(Demo().Dialog, kDemoDisplayId), MouseAction::Release, c.x, c.y,
                    MK_LBUTTON);
    });
}

// The squares reach 5 cells each way and are cut at the field's edges. A press at (10, 10) covers
// 5 to 15 both ways, one at (0, 0) only 0 to 5, and one in the last cell (499, 219) covers 494 to
// 499 by 214 to 219.
INSTANTIATE_TEST_SUITE_P(Demo, DemoPress,
                         ::testing::Values(PressCase{10, 10, 5, 5, 15, 15},
                                           PressCase{0, 0, 0, 0, 5, 5},
                                           PressCase{499, 219, 494, 214, 499, 219}));

TEST(DemoDialog, MovesWithoutTheLeftButtonChangeNothing) {
    RunDemo([] {
        const std::vector<std::int32_t> before = Demo().Field.Heights;
        WindowHandle display = GetDlgItem(Demo().Dialog, kDemoDisplayId);
        for (int x = 20; x < 200; x += 7) InjectMouse(display, MouseAction::Move, x, 50, 0);
        InjectMouse(display, MouseAction::Press, 60, 60, MK_RBUTTON);
        InjectMouse(display, MouseAction::Release, 60, 60, MK_RBUTTON);
        EXPECT_TRUE(ChangedCells(before).empty());
    });
}

TEST(DemoDialog, DragThenTicksMakeRipplesOnTheDisplay) {
    RunDemo([] {
        WindowHandle display = GetDlgItem(Demo().Dialog, kDemoDisplayId);
        // A copy, not a reference: the ticks rewrite OutSnapshot, and a reference would then
        // compare the picture with itself.
        const PixelSnapshot still = Demo().OutSnapshot;
        InjectMouse(display, MouseAction::Press, 100, 100, MK_LBUTTON);
        for (int x = 100; x < 300; x += 5)
            InjectMouse(display, MouseAction::Move, x, 110, MK_LBUTTON);
        InjectMouse(display, MouseAction::Release, 300, 110, MK_LBUTTON);
        EXPECT_TRUE(WaitUntil([&still] { return Demo().OutSnapshot.words != still.words; }));
        // From here to the comparison the script handles no messages of its own, so that the
        // pixels read back from the display belong to the frame OutSnapshot holds.
        AttachSurface(Demo().Dialog, kDemoDisplayId, true);
        const PixelSnapshot shown = GetBits();
        EXPECT_EQ(shown.words, Demo().OutSnapshot.words);
        EXPECT_NE(shown.words, still.words);
    });
}

bool DemoTimerRuns() {
    return Demo().Dialog->timers.count(kDemoTimerId) != 0;
}

TEST(DemoDialog, StillWaterStopsTheTimerAndASplashStartsIt) {
    RunDemo([] {
        ASSERT_TRUE(WaitUntil([] { return !DemoTimerRuns(); })) << "still water keeps ticking";
        EXPECT_TRUE(Demo().Asleep);
        WindowHandle display = GetDlgItem(Demo().Dialog, kDemoDisplayId);
        InjectMouse(display, MouseAction::Move, 100, 100, 0);
        EXPECT_FALSE(DemoTimerRuns()) << "a move without the button changes nothing";
        const PixelSnapshot still = Demo().OutSnapshot;
        InjectMouse(display, MouseAction::Press, 100, 100, MK_LBUTTON);
        InjectMouse(display, MouseAction::Release, 100, 100, MK_LBUTTON);
        EXPECT_TRUE(DemoTimerRuns());
        EXPECT_TRUE(WaitUntil([&still] { return Demo().OutSnapshot.words != still.words; }));
    });
}

TEST(DemoStep, RoundsToNearestAndHalvesTowardZero) {
    // No window is opened here. The state is filled by hand with a 9 x 9 field, small enough to
    // follow one disturbed cell through two steps.
    Demo() = DemoState{};
    DemoState& demo = Demo();
    demo.BgSnapshot = PixelSnapshot::Make(9, 9);
    demo.OutSnapshot = demo.BgSnapshot;
    demo.Field.DisplayW = 9;
    demo.Field.DisplayH = 9;
    // The call with a first argument of 1 has to come before the write below: Heights is still
    // empty in a fresh state, and the offsets are not set up for this size.
    RippleCompute(1, 0, 0, 0, 0);
    RippleField& f = demo.Field;
    f.Heights[static_cast<std::size_t>(f.CurOff + 4 * 9 + 4)] = 512;
    MarkFieldDue(f);
    // The disturbance goes in at CurOff but results are read at PrevOff. The field is held by
    // reference, so each call uses the offset as the latest step left it.
    auto at = [&f](int x, int y) {
        return f.Heights[static_cast<std::size_t>(f.PrevOff + y * 9 + x)];
    };
    RippleCompute(0, 0, 1, 0, 0);
    // One step turns the 512 into -461 and leaves the neighbours at 0. The next brings the centre
    // to 0 and hands -207 to each of the four side neighbours, so a change of rounding shows up as
    // a difference of one.
    EXPECT_EQ(at(4, 4), -461);
    EXPECT_EQ(at(3, 4), 0);
    RippleCompute(0, 0, 1, 0, 0);
    EXPECT_EQ(at(4, 4), 0);
    for (auto [x, y] : {std::pair{3, 4}, {5, 4}, {4, 3}, {4, 5}}) EXPECT_EQ(at(x, y), -207);
}

TEST(DemoDialog, MissingPictureLeavesAnEmptyFieldAndKeepsRunning) {
    TempFolder empty;
    RunDemo(
        [] {
            EXPECT_EQ(Demo().Image, nullptr);
            EXPECT_EQ(Demo().Field.DisplayW, 0);
            EXPECT_EQ(Demo().Field.DisplayH, 0);
            WindowHandle display = GetDlgItem(Demo().Dialog, kDemoDisplayId);
            InjectMouse(display, MouseAction::Press, 10, 10, MK_LBUTTON);
            InjectMouse(display, MouseAction::Move, 20, 10, MK_LBUTTON);
            // Long enough for timer ticks to arrive while the field has no cells, so the animation
            // also has to cope with an empty Heights.
            ProcessMessagesFor(150);
            EXPECT_TRUE(Demo().Field.Heights.empty());
            EXPECT_TRUE(IsWindow(Demo().Dialog));
        },
        empty.Path());
}

}  // namespace
