// The data map's drawing: the pixels of its cells, numbers and gray, against a plain drawing
// of every cell in order on a memory bitmap.
#include "viewer/height_map.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "engine/colour_transforms.h"
#include "system/settings_number.h"
#include "tests/support/viewer_field.h"

namespace {

// Draws the data map in a real window and checks its pixels, either against known colours or
// against FullRedraw, a slow drawing of every cell on a bitmap. The fixture builds a small display
// and map; a test changes the state, sets heights, and lets Drawn open the window if needed, draw
// and take a snapshot. Drawing goes to whichever surface was attached last, so the order of
// attaching, drawing and reading matters throughout. The range tests skip the drawing and ask only
// which cells would be visited.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A snapshot pixel (0x00RRGGBB) as a colour (0x00BBGGRR).
std::int32_t ColorAt(const PixelSnapshot& s, int x, int y) {
    // Red and blue change places and green stays: 0x00123456 becomes 0x00563412.
    const std::uint32_t p = s.Pixels()[static_cast<std::size_t>(y) * s.Width() + x];
    return static_cast<std::int32_t>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
}

// The unswapped word, enough where both sides of a comparison come from snapshots.
std::uint32_t PixelAt(const PixelSnapshot& s, int x, int y) {
    return s.Pixels()[static_cast<std::size_t>(y) * s.Width() + x];
}

// Every cell of the map drawn in order on a bitmap of the canvas's size, the whole canvas, as
// the steps read: the picture any view of the map must show.
PixelSnapshot FullRedraw(const ViewerState& s, int width, int height) {
    BitmapHandle bitmap = NewBitmap(width, height);
    AttachSurface(bitmap);
    SetColors(kMapBlack, kColorNone);
    ClearSurface(kMapGray, 0);
    // Halves round to the even number in the default rounding mode: a cell of 50 gives 12.5 and so
    // 12, a cell of 10 gives 2.5 and so 2.
    const double quarter = std::nearbyint(s.MapCell / 4.0);
    for (int r = 0; r < s.MapH; ++r) {
        for (int c = 0; c < s.MapW; ++c) {
            const int x = s.MapX + c;
            const int y = s.MapY + r;
            // A cell outside the display has no height to look up, so it is skipped and the gray
            // from ClearSurface stays.
            if (x < 0 || y < 0 || x >= s.DisplayW || y >= s.DisplayH) continue;
            const std::int64_t i = std::int64_t{s.DisplayW} * y + x;
            const double left = s.MapCell * c;
            const double top = s.MapCell * r;
            // Box and number are drawn cell by cell, not in two passes. A number too wide for its
            // cell is therefore covered by the box of the next cell, but stays visible where no
            // later box is drawn.
            DrawBox(left, top, left + s.MapCell, top + s.MapCell, 0, kMapBlack, CellColor(s, i), 0);
            if (s.MapText != 0) {
                DrawText(
                    left, top + quarter,
                    FormatNumber(s.Field.Heights[static_cast<std::size_t>(s.Field.PrevOff + i)]));
            }
        }
    }
    // Read before the bitmap is deleted, since GetBits takes the surface attached at that moment.
    PixelSnapshot drawn = GetBits();
    DeleteBitmap(bitmap);
    return drawn;
}

class HeightMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state.Params = kDefaultRippleParams;
        state.MapCell = 10;
        state.MapW = 3;
        state.MapH = 2;
        SetDisplay(5, 4);
    }
    void TearDown() override {
        DestroyWindow(state.MapWindow);
        ProcessPendingMessages();
    }
    void SetDisplay(int w, int h) { SetUpDisplay(state, w, h, 7); }
    // A map window whose display shows clientW x clientH of a canvas the size of the grid.
    void OpenMap(int clientW, int clientH) {
        state.MapWindow =
            CreateDialogWindow("map", WS_OVERLAPPEDWINDOW, 20, 20, clientW, clientH, nullptr);
        AddControl(state.MapWindow, ControlKind::Display, kMapDisplayId, "", 0, 0, 0, clientW,
                   clientH);
        AttachSurface(state.MapWindow, kMapDisplayId, false);
        // Multiplied in 64 bits and then limited: 100000 cells of 100000 pixels make 10000000000,
        // which an int cannot hold, so the edge becomes 2147483647.
        const auto edge = [](std::int64_t cell, std::int64_t count) {
            return static_cast<int>(std::clamp<std::int64_t>(cell * count, 0, kMax));
        };
        SetCanvasSize(edge(state.MapCell, state.MapW), edge(state.MapCell, state.MapH));
    }
    // The map drawn in a window showing the whole grid.
    PixelSnapshot Drawn() {
        // A test that has opened its own, smaller window keeps it. Otherwise the window is made as
        // large as the grid, and at least one pixel each way.
        if (state.MapWindow == nullptr)
            OpenMap(std::max(state.MapCell * state.MapW, 1),
                    std::max(state.MapCell * state.MapH, 1));
        DrawHeightMap(state);
        return GetBits();
    }
    // Takes display coordinates, not map columns and rows, and uses DisplayW for the row length,
    // so the display must have its size first. It writes to the part of Heights starting at
    // PrevOff, the same one FullRedraw reads its numbers from.
    void SetHeight(int x, int y, std::int32_t h) {
        state.Field
            .Heights[static_cast<std::size_t>(state.Field.PrevOff + y * state.DisplayW + x)] = h;
    }
    ViewerState state;
};

TEST_F(HeightMapTest, CalmWaterIsBlueWithBlackOutlines) {
    const PixelSnapshot map = Drawn();
    ASSERT_EQ(map.Width(), 30);
    ASSERT_EQ(map.Height(), 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            // Every cell draws its own outline one pixel wide, so two neighbours meet in a black
            // line of two pixels, such as columns 9 and 10.
            const bool ring = x % 10 == 0 || x % 10 == 9 || y % 10 == 0 || y % 10 == 9;
            ASSERT_EQ(ColorAt(map, x, y), ring ? kMapBlack : kMapBlue) << x << "," << y;
        }
    }
}

struct ColorCase {
    const char* name;
    std::int32_t height;
    std::int32_t disturb;
    std::int32_t color;
};

class CellColors : public HeightMapTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(CellColors, FollowTheHeightFromBlueToRed) {
    state.Params.Disturb = GetParam().disturb;
    SetHeight(1, 0, GetParam().height);
    const PixelSnapshot map = Drawn();
    // Cell (1, 0) covers x 10 to 19 and y 0 to 9, so this is its middle. The next two lines make
    // sure that its outline stays black and its neighbour stays calm.
    EXPECT_EQ(ColorAt(map, 15, 5), GetParam().color);
    EXPECT_EQ(ColorAt(map, 10, 5), kMapBlack);
    EXPECT_EQ(ColorAt(map, 5, 5), kMapBlue);
}

// The share of red is height over disturb, kept between 0 and 1: 128 over 512 is a quarter, giving
// red 0x40 and blue 0xBF. With a disturb of 0 there is nothing to divide by, so a height above 0
// is red and the others blue. The smallest height over -1 is 2147483648, one more than 32 bits
// hold, and must still end as red.
INSTANTIATE_TEST_SUITE_P(
    HeightMap, CellColors,
    ::testing::Values(
        ColorCase{"calm", 0, 512, kMapBlue}, ColorCase{"half_of_disturb", 256, 512, 0x00800080},
        ColorCase{"quarter_of_disturb", 128, 512, 0x00BF0040},
        ColorCase{"full_splash", 512, 512, kMapRed}, ColorCase{"trough", -37, 512, kMapBlue},
        ColorCase{"above_disturb", 2000, 512, kMapRed},
        ColorCase{"largest_height", std::numeric_limits<std::int32_t>::max(), 1, kMapRed},
        ColorCase{"smallest_over_minus_one", std::numeric_limits<std::int32_t>::min(), -1, kMapRed},
        ColorCase{"disturb_0_raised", 5, 0, kMapRed}, ColorCase{"disturb_0_calm", 0, 0, kMapBlue},
        ColorCase{"disturb_0_sunken", -5, 0, kMapBlue}),
    [](const ::testing::TestParamInfo<ColorCase>& c) { return c.param.name; });

TEST_F(HeightMapTest, NumbersCarryASignPlaceAndSitAQuarterDown) {
    state.MapCell = 50;
    state.MapW = 2;
    state.MapH = 1;
    state.MapText = 1;
    SetHeight(0, 0, -37);
    SetHeight(1, 0, 37);
    const PixelSnapshot map = Drawn();

    // Draws the expected picture by hand with the number texts and their distance from the top as
    // parameters, so that wrong variants can be drawn too.
    const auto reference = [](const char* first, const char* second, double down) {
        BitmapHandle bitmap = NewBitmap(100, 50);
        AttachSurface(bitmap);
        SetColors(kMapBlack, kColorNone);
        ClearSurface(kMapGray, 0);
        DrawBox(0, 0, 50, 50, 0, kMapBlack, kMapBlue, 0);
        DrawText(0, down, first);
        DrawBox(50, 0, 100, 50, 0, kMapBlack, Gradient(37.0f / 512, kMapBlue, kMapRed), 0);
        DrawText(50, down, second);
        PixelSnapshot drawn = GetBits();
        DeleteBitmap(bitmap);
        return drawn;
    };
    EXPECT_EQ(map.words, reference("-37", " 37", 12).words);
    // These two must differ, which proves that the comparison notices a missing sign place and a
    // shift of one pixel. 13 is what 12.5 would give if halves were rounded up.
    EXPECT_NE(map.words, reference("-37", "37", 12).words);
    EXPECT_NE(map.words, reference("-37", " 37", 13).words);
}

TEST_F(HeightMapTest, ImageModeShowsTheDisplayedPixelsUnchanged) {
    state.MapAsColor = 1;
    state.MapX = 1;
    state.MapY = 1;
    const PixelSnapshot map = Drawn();
    for (int r = 0; r < state.MapH; ++r) {
        for (int c = 0; c < state.MapW; ++c) {
            // With MapX and MapY at 1, map cell (c, r) stands for display pixel (1 + c, 1 + r).
            // The middle of the cell is compared because its edge is black outline.
            const std::uint32_t shown = PixelAt(state.OutSnapshot, 1 + c, 1 + r);
            EXPECT_EQ(PixelAt(map, c * 10 + 5, r * 10 + 5), shown) << c << "," << r;
        }
    }
}

struct EmptyCase {
    const char* name;
    std::int32_t mapW;
    std::int32_t mapH;
    std::int32_t cell;
};

class EmptyMaps : public HeightMapTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyMaps, ArePlainGray) {
    // Opened while the map still has its normal sizes, so the canvas is 30 by 20 and there are
    // pixels to check. With the sizes below it would have no area.
    OpenMap(40, 30);
    state.MapW = GetParam().mapW;
    state.MapH = GetParam().mapH;
    state.MapCell = GetParam().cell;
    state.MapText = 1;
    const PixelSnapshot map = Drawn();
    ASSERT_FALSE(map.Empty());
    for (int y = 0; y < map.Height(); ++y) {
        for (int x = 0; x < map.Width(); ++x) ASSERT_EQ(ColorAt(map, x, y), kMapGray);
    }
}

INSTANTIATE_TEST_SUITE_P(HeightMap, EmptyMaps,
                         ::testing::Values(EmptyCase{"no_columns", 0, 2, 10},
                                           EmptyCase{"no_rows", 3, 0, 10},
                                           EmptyCase{"negative_size", -3, -2, 10},
                                           EmptyCase{"cell_0", 3, 2, 0},
                                           EmptyCase{"negative_cell", 3, 2, -10}),
                         [](const ::testing::TestParamInfo<EmptyCase>& c) { return c.param.name; });

TEST_F(HeightMapTest, AMinimisedMainWindowLeavesNothingToRead) {
    // With a display of 0 by 0 all six cells lie outside it, so neither a colour nor a number may
    // look up a height.
    SetDisplay(0, 0);
    state.MapText = 1;
    const PixelSnapshot map = Drawn();
    for (int y = 0; y < map.Height(); ++y) {
        for (int x = 0; x < map.Width(); ++x) ASSERT_EQ(ColorAt(map, x, y), kMapGray);
    }
}

TEST_F(HeightMapTest, RowsBelowTheDisplayShowOnlyTheBackground) {
    // A right click at (10, 290) on a 400 x 300 display with a 50 x 50 map.
    SetDisplay(400, 300);
    state.MapW = 50;
    state.MapH = 50;
    state.MapCell = 5;
    // The click's row less half the map, 290 - 25. Map rows 0 to 34 then show display rows 265 to
    // 299, and rows 35 to 49 have nothing to show.
    state.MapY = 265;
    state.MapText = 1;
    SetHeight(3, 299, -1234);  // the last row's number spills onto the gray below
    const PixelSnapshot map = Drawn();
    ASSERT_EQ(map.Height(), 250);
    EXPECT_EQ(ColorAt(map, 0, 34 * 5), kMapBlack);  // row 299 of the display
    // Starts 20 pixels below the last drawn row to leave room for the spilled number. The strip in
    // between is covered by the comparison with FullRedraw.
    for (int y = 35 * 5 + 20; y < 250; ++y) {
        for (int x = 0; x < 250; ++x) ASSERT_EQ(ColorAt(map, x, y), kMapGray) << x << "," << y;
    }
    EXPECT_EQ(map.words, FullRedraw(state, 250, 250).words);
}

TEST_F(HeightMapTest, ColumnsRightOfTheDisplayShowOnlyTheBackground) {
    state.MapX = 3;  // columns 3 and 4 of a display 5 wide, then one past it
    const PixelSnapshot map = Drawn();
    // x 15 lies in map column 1, which is display column 4, the last one there is.
    EXPECT_EQ(ColorAt(map, 15, 5), kMapBlue);
    for (int y = 0; y < 20; ++y) {
        for (int x = 20; x < 30; ++x) ASSERT_EQ(ColorAt(map, x, y), kMapGray) << x << "," << y;
    }
}

// A view scrolled over a canvas larger than the control shows what drawing every cell on the
// whole canvas gives there, spilled numbers included.
struct ScrollCase {
    const char* name;
    int cell;
    int mapX, mapY;
    bool text;
    bool image;
    int notchesRight;  // wheel notches to the right and down
    int notchesDown;
};

class ScrolledViews : public HeightMapTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrolledViews, MatchAFullRedraw) {
    const ScrollCase& k = GetParam();
    SetDisplay(40, 30);
    // The fixed seed gives the same heights on each run. They go from -100000 to 100000, so many
    // numbers are wider than the small cells and run into the cells beside them.
    std::mt19937 random(11);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x)
            SetHeight(x, y, static_cast<std::int32_t>(random() % 200001) - 100000);
    }
    state.MapCell = k.cell;
    state.MapW = 25;
    state.MapH = 25;
    state.MapX = k.mapX;
    state.MapY = k.mapY;
    state.MapText = k.text ? 1 : 0;
    state.MapAsColor = k.image ? 1 : 0;
    const int canvas = 25 * k.cell;
    OpenMap(90, 70);
    // The window is shown and its messages handled before the wheel turns, so that the scrolling
    // meets a control that is already laid out.
    ShowWindow(state.MapWindow, ShowCommand::Normal);
    ProcessPendingMessages();
    const WindowHandle control = GetDlgItem(state.MapWindow, kMapDisplayId);
    // One notch is 120, and the minus sign moves the view right or down. The view is moved as a
    // user would move it, not by setting a position.
    for (int i = 0; i < k.notchesRight; ++i) InjectWheel(control, 10, 10, -120, 0);
    for (int i = 0; i < k.notchesDown; ++i) InjectWheel(control, 10, 10, 0, -120);
    DrawHeightMap(state);
    const Rect view = GetCanvasView();
    ASSERT_GT(view.Width(), 0);
    // Without these checks a wheel that did nothing would go unnoticed, and the case would only
    // compare the top left corner.
    ASSERT_EQ(view.left != 0, k.notchesRight > 0);
    ASSERT_EQ(view.top != 0, k.notchesDown > 0);
    // Must be taken before FullRedraw, which attaches a bitmap of its own and leaves the map's
    // display detached.
    const PixelSnapshot shown = GetBits();
    const PixelSnapshot full = FullRedraw(state, canvas, canvas);
    // Both snapshots are read with canvas coordinates, but only the view is compared, as the map's
    // drawing need not fill the rest.
    for (int y = view.top; y < view.bottom; ++y) {
        for (int x = view.left; x < view.right; ++x)
            ASSERT_EQ(PixelAt(shown, x, y), PixelAt(full, x, y)) << x << "," << y;
    }
}

// The canvas is 25 cells wide, so cells of 5 make 125 pixels against a control 90 by 70. A map at
// column 30 of a display 40 wide has only ten columns with data, which puts the right edge of the
// display inside the map.
INSTANTIATE_TEST_SUITE_P(
    HeightMap, ScrolledViews,
    ::testing::Values(ScrollCase{"cell_5_numbers_at_start", 5, 0, 0, true, false, 0, 0},
                      ScrollCase{"cell_5_numbers_spilling_into_view", 5, 30, 0, true, false, 1, 1},
                      ScrollCase{"cell_10_numbers_past_the_edges", 10, 30, 20, true, false, 2, 1},
                      ScrollCase{"cell_25_image_scrolled", 25, 3, 4, false, true, 4, 5},
                      ScrollCase{"cell_50_numbers_far_down", 50, 0, 10, true, false, 9, 20}),
    [](const ::testing::TestParamInfo<ScrollCase>& c) { return c.param.name; });

struct RangeCase {
    const char* name;
    std::int32_t mapX, mapY, mapW, mapH, cell;
    Rect view;
    CellRange cells;
};

class CellRanges : public HeightMapTest, public ::testing::WithParamInterface<RangeCase> {};

// Only cells over the display and near the view are visited, however large the stored sizes.
TEST_P(CellRanges, StayWithinTheDisplayAndTheView) {
    const RangeCase& k = GetParam();
    SetDisplay(400, 300);
    state.MapX = k.mapX;
    state.MapY = k.mapY;
    state.MapW = k.mapW;
    state.MapH = k.mapH;
    state.MapCell = k.cell;
    const CellRange cells = CellsToDraw(state, k.view, 0, 0);
    // A range whose end is at or before its start is empty, whatever its exact end. Comparing
    // counts lets all such ends pass as equal, while the first cell must still match.
    const auto count = [](std::int64_t first, std::int64_t end) {
        return std::max<std::int64_t>(end - first, 0);
    };
    EXPECT_EQ(cells.firstColumn, k.cells.firstColumn);
    EXPECT_EQ(count(cells.firstColumn, cells.endColumn),
              count(k.cells.firstColumn, k.cells.endColumn));
    EXPECT_EQ(cells.firstRow, k.cells.firstRow);
    EXPECT_EQ(count(cells.firstRow, cells.endRow), count(k.cells.firstRow, k.cells.endRow));
}

// Ends are exclusive. In view_in_the_middle, 1000 to 1500 touches columns 20 to 29, and the
// expected 19 to 32 adds one column before and two after for numbers that spill. A map at row 265
// of 300 leaves 35 rows, and one starting at -30 begins with column 30. At kMax, adding a column
// to MapX would overflow 32 bits.
INSTANTIATE_TEST_SUITE_P(
    HeightMap, CellRanges,
    ::testing::Values(
        RangeCase{"whole_map_in_view", 0, 0, 50, 50, 10, {0, 0, 500, 500}, {0, 50, 0, 50}},
        RangeCase{"rows_below_the_display", 0, 265, 50, 50, 5, {0, 0, 250, 250}, {0, 50, 0, 35}},
        RangeCase{
            "view_in_the_middle", 0, 0, 100, 100, 50, {1000, 2000, 1500, 2400}, {19, 32, 39, 50}},
        RangeCase{
            "huge_cells_and_map", 0, 0, 100000, 100000, 100000, {0, 0, 800, 600}, {0, 2, 0, 2}},
        RangeCase{"region_far_right", kMax, 0, kMax, 50, 10, {0, 0, 500, 500}, {0, 0, 0, 50}},
        RangeCase{
            "region_left_of_the_display", -30, 0, 50, 50, 10, {0, 0, 500, 500}, {30, 50, 0, 50}}),
    [](const ::testing::TestParamInfo<RangeCase>& c) { return c.param.name; });

TEST_F(HeightMapTest, HugeStoredSizesDrawOnlyWhatCanBeSeen) {
    state.MapCell = 100000;
    state.MapW = 100000;
    state.MapH = 100000;
    state.MapText = 1;
    // Going through all 10000000000 cells would not end in reasonable time, so the test finishes
    // only if the drawing keeps to the view.
    OpenMap(300, 200);
    const PixelSnapshot map = Drawn();
    ASSERT_FALSE(map.Empty());
    EXPECT_EQ(ColorAt(map, 0, 0), kMapBlack);
    // Still inside the first cell, whose number starts a quarter of the way down at 25000, far
    // below the window, so plain blue is left here.
    EXPECT_EQ(ColorAt(map, 100, 100), kMapBlue);
}

}  // namespace
