// Pixel surfaces: what drawing, clearing, stretching and the snapshot exchange leave in the
// pixels of memory bitmaps and display controls.
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/picture_files.h"
#include "platform/window.h"
#include "tests/support/temp_folder.h"

namespace {

// Checks drawing calls by reading the pixels back and comparing them one by one or as a set of
// colours. The calls act on one current surface that they do not name, so a test attaches a bitmap
// or display control before drawing and attaches again to switch. Two fixtures prepare a white
// bitmap of 20 x 16 and a display control of 100 x 80, while the plain tests make and delete their
// own. Drawing takes colours as 0x00BBGGRR but snapshots hold 0x00RRGGBB, so most checks go
// through ColorAt, which converts.
constexpr std::int32_t kWhite = 0x00FFFFFF;
constexpr std::int32_t kBlack = 0x00000000;
constexpr std::int32_t kRed = 0x000000FF;  // 0x00BBGGRR
constexpr std::int32_t kGreen = 0x0000FF00;
constexpr std::int32_t kBlue = 0x00FF0000;

// A snapshot pixel (0x00RRGGBB) as a colour (0x00BBGGRR).
std::int32_t ColorAt(const PixelSnapshot& s, int x, int y) {
    const std::uint32_t p = s.Pixels()[static_cast<std::size_t>(y) * s.Width() + x];
    // Red and blue trade places and green stays: pixel 0x00336699 gives colour 0x00996633.
    return static_cast<std::int32_t>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
}

// Gathers the distinct colours of a whole snapshot. Compared with an exact set, a missing colour
// fails a test just as a stray or blended one does.
std::set<std::int32_t> ColorsOf(const PixelSnapshot& s) {
    std::set<std::int32_t> colors;
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) colors.insert(ColorAt(s, x, y));
    }
    return colors;
}

// The output of mt19937 is fixed by the C++ standard, so a seed names the same picture on every
// platform. The mask keeps the top byte zero, as in 0x00RRGGBB.
PixelSnapshot RandomSnapshot(int w, int h, unsigned seed) {
    PixelSnapshot s = PixelSnapshot::Make(w, h);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < s.PixelCount(); ++i) s.Pixels()[i] = random() & 0x00FFFFFF;
    return s;
}

// A memory bitmap cleared white, current, with black on white.
class BitmapSurface : public ::testing::Test {
  protected:
    void SetUp() override {
        bitmap = NewBitmap(20, 16);
        AttachSurface(bitmap);
        // Set before the clear, because clearing with kColorDefault paints the background colour
        // chosen here.
        SetColors(kBlack, kWhite);
        ClearSurface(kColorDefault, 0);
    }
    void TearDown() override { DeleteBitmap(bitmap); }
    BitmapHandle bitmap = nullptr;
};

// A hidden dialog with one display control (id 500) of 100 x 80, current and buffered.
class DisplaySurface : public ::testing::Test {
  protected:
    void SetUp() override {
        dialog = CreateDialogWindow("surface", 0, 10, 10, 300, 200, nullptr);
        control = AddControl(dialog, ControlKind::Display, 500, "", SS_NOTIFY, 0, 0, 100, 80);
        // A display is attached through its dialog and control id, not through the control's own
        // handle.
        AttachSurface(dialog, 500, true);
        SetColors(kBlack, kWhite);
    }
    void TearDown() override {
        DestroyWindow(dialog);
        ProcessPendingMessages();
    }
    WindowHandle dialog = nullptr;
    WindowHandle control = nullptr;
};

// Boxes given in any corner order and with fractions land on the same pixels.
struct BoxCase {
    double x1, y1, x2, y2;
};

TEST_F(BitmapSurface, BoxOutlineLiesOnTheFirstAndLastColumnsAndRowsInside) {
    // The second and third cases give the corners in other orders. The last rounds to the nearest
    // integers, 3, 4, 10 and 12, so all four describe one box with columns 3 to 9 and rows 4 to
    // 11; the far edges are left out.
    const BoxCase cases[] = {
        {3, 4, 10, 12}, {10, 12, 3, 4}, {10, 4, 3, 12}, {2.6, 4.4, 9.51, 11.7}};
    for (const BoxCase& c : cases) {
        ClearSurface(kWhite, 0);
        DrawBox(c.x1, c.y1, c.x2, c.y2, 0, kRed, kColorNone, 0);
        const PixelSnapshot s = GetBits();
        for (int y = 0; y < s.Height(); ++y) {
            for (int x = 0; x < s.Width(); ++x) {
                const bool inX = x >= 3 && x <= 9;
                const bool inY = y >= 4 && y <= 11;
                // An edge pixel must also lie within the box's range on the other axis, or the
                // outline's columns and rows would run across the whole bitmap.
                const bool onEdge = (inY && (x == 3 || x == 9)) || (inX && (y == 4 || y == 11));
                EXPECT_EQ(ColorAt(s, x, y), onEdge ? kRed : kWhite)
                    << "box " << c.x1 << "," << c.y1 << " pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(BitmapSurface, BoxFillFollowsTheOutlineColourOrItsOwn) {
    DrawBox(3, 4, 10, 12, 0, kRed, kColorDefault, 0);
    PixelSnapshot s = GetBits();
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            const bool inside = x >= 3 && x < 10 && y >= 4 && y < 12;
            EXPECT_EQ(ColorAt(s, x, y), inside ? kRed : kWhite) << x << "," << y;
        }
    }
    // Outline -1 takes the foreground; a fill of its own shows only inside the outline.
    ClearSurface(kWhite, 0);
    // Only the foreground changes; the background stays white from SetUp.
    SetColors(kBlue, kColorUnchanged);
    DrawBox(3, 4, 10, 12, 0, kColorDefault, kGreen, 0);
    s = GetBits();
    // The samples are opposite corners of the outline, then opposite corners of the fill one pixel
    // further in, then the first pixel past the box.
    EXPECT_EQ(ColorAt(s, 3, 4), kBlue);
    EXPECT_EQ(ColorAt(s, 9, 11), kBlue);
    EXPECT_EQ(ColorAt(s, 4, 5), kGreen);
    EXPECT_EQ(ColorAt(s, 8, 10), kGreen);
    EXPECT_EQ(ColorAt(s, 10, 12), kWhite);
}

TEST_F(BitmapSurface, RoundedAndHatchedBoxesStayInsideTheirRectangle) {
    // The rectangle covers columns 2 to 17 and rows 2 to 13, so (17, 13) is its last corner pixel.
    DrawBox(2, 2, 18, 14, 100, kRed, kBlue, 5);
    const PixelSnapshot s = GetBits();
    // Fully rounded corners leave the corner pixels alone; the middle of the edges is drawn.
    EXPECT_EQ(ColorAt(s, 2, 2), kWhite);
    EXPECT_EQ(ColorAt(s, 17, 13), kWhite);
    EXPECT_EQ(ColorAt(s, 10, 2), kRed);
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            if (x < 2 || x >= 18 || y < 2 || y >= 14) {
                EXPECT_EQ(ColorAt(s, x, y), kWhite) << x << "," << y;
            }
        }
    }
    // The cross hatch shows both the hatch colour and the background inside.
    std::set<std::int32_t> inside;
    // This block keeps clear of the outline and the rounded corners, so red turning up in the set
    // would be a failure.
    for (int y = 5; y < 11; ++y) {
        for (int x = 6; x < 14; ++x) inside.insert(ColorAt(s, x, y));
    }
    EXPECT_EQ(inside, (std::set<std::int32_t>{kWhite, kBlue}));
}

struct LineCase {
    int x1, y1, x2, y2;
};

TEST_F(BitmapSurface, LineOmitsItsEndPoint) {
    // The cases run left, right, down and up, straight, diagonal and slanted, because which end is
    // left out depends on the direction of drawing.
    const LineCase cases[] = {{2, 3, 12, 3},  {12, 3, 2, 3}, {5, 1, 5, 14},
                              {1, 1, 11, 11}, {15, 2, 3, 8}, {0, 15, 19, 0}};
    for (const LineCase& c : cases) {
        ClearSurface(kWhite, 0);
        DrawLine(c.x1, c.y1, c.x2, c.y2, kRed);
        const PixelSnapshot s = GetBits();
        int drawn = 0;
        for (int y = 0; y < s.Height(); ++y) {
            for (int x = 0; x < s.Width(); ++x) drawn += ColorAt(s, x, y) == kRed ? 1 : 0;
        }
        EXPECT_EQ(ColorAt(s, c.x1, c.y1), kRed) << c.x1 << "," << c.y1;
        EXPECT_EQ(ColorAt(s, c.x2, c.y2), kWhite) << c.x2 << "," << c.y2;
        // A line has one pixel for each step along its longer axis. From (15, 2) to (3, 8) it
        // crosses 12 columns and 6 rows, so 12 pixels are drawn once the end is left out.
        EXPECT_EQ(drawn, std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)));
    }
    // A line of no length draws nothing; -1 draws in the foreground colour.
    ClearSurface(kWhite, 0);
    DrawLine(4, 4, 4, 4, kRed);
    // Black comes from the foreground that SetUp chose.
    DrawLine(0, 0, 3, 0, kColorDefault);
    const PixelSnapshot s = GetBits();
    EXPECT_EQ(ColorAt(s, 4, 4), kWhite);
    EXPECT_EQ(ColorAt(s, 0, 0), kBlack);
}

TEST_F(BitmapSurface, WideLinesAreClippedAndFarEndsDoNoHarm) {
    SetLineWidth(5);
    DrawLine(-100, 8, 1000, 8, kRed);
    PixelSnapshot s = GetBits();
    // Five pixels centred on row 8 cover rows 6 to 10, so both outermost rows are probed.
    EXPECT_EQ(ColorAt(s, 10, 6), kRed);
    EXPECT_EQ(ColorAt(s, 10, 10), kRed);
    EXPECT_EQ(ColorAt(s, 10, 0), kWhite);
    SetLineWidth(1);
    ClearSurface(kWhite, 0);
    // Ends of 1e12 do not fit a 32-bit integer, yet the line must still cross the bitmap from its
    // first column to its last.
    DrawLine(-1e12, 5, 1e12, 5, kBlue);
    s = GetBits();
    EXPECT_EQ(ColorAt(s, 0, 5), kBlue);
    EXPECT_EQ(ColorAt(s, 19, 5), kBlue);
}

TEST(SurfaceSnapshot, RoundTripsByteForByteOnABitmapAndADisplay) {
    BitmapHandle bitmap = NewBitmap(37, 23);
    WindowHandle dialog = CreateDialogWindow("snap", 0, 0, 0, 200, 200, nullptr);
    AddControl(dialog, ControlKind::Display, 500, "", 0, 0, 0, 37, 23);
    const PixelSnapshot in = RandomSnapshot(37, 23, 7);
    // The same snapshot goes through the bitmap first and the display second.
    for (int target = 0; target < 2; ++target) {
        if (target == 0) AttachSurface(bitmap);
        if (target == 1) AttachSurface(dialog, 500, true);
        SetBits(in);
        const PixelSnapshot out = GetBits();
        // Two header words take 8 bytes and 851 pixels take 3404, so 3412 in all. This must stop
        // the test on a mismatch, because the comparison below takes its length from the first
        // range alone.
        ASSERT_EQ(out.Bytes().size(), 8u + 4u * 37 * 23);
        EXPECT_TRUE(std::equal(in.Bytes().begin(), in.Bytes().end(), out.Bytes().begin()))
            << "target " << target;
    }
    DestroyWindow(dialog);
    DeleteBitmap(bitmap);
}

TEST_F(BitmapSurface, SnapshotsOfOtherSizesWriteOnlyTheTopLeftPartTheyShare) {
    const PixelSnapshot large = RandomSnapshot(30, 25, 3);
    SetBits(large);
    PixelSnapshot s = GetBits();
    ASSERT_EQ(s.Width(), 20);
    ASSERT_EQ(s.Height(), 16);
    for (int y = 0; y < 16; ++y) {
        // The source rows are 30 pixels long and the bitmap's 20, so a copy that mixed up the two
        // row lengths would go wrong from the second row on.
        for (int x = 0; x < 20; ++x) EXPECT_EQ(ColorAt(s, x, y), ColorAt(large, x, y));
    }
    ClearSurface(kWhite, 0);
    const PixelSnapshot small = RandomSnapshot(5, 4, 4);
    SetBits(small);
    s = GetBits();
    // Pixel (4, 3) is the last one of the 5 x 4 block; its neighbours to the right and below must
    // still be white.
    EXPECT_EQ(ColorAt(s, 4, 3), ColorAt(small, 4, 3));
    EXPECT_EQ(ColorAt(s, 5, 3), kWhite);
    EXPECT_EQ(ColorAt(s, 4, 4), kWhite);
    // A block shorter than its header claims writes only the rows it holds.
    PixelSnapshot truncated = RandomSnapshot(20, 16, 5);
    // Two header words, three full rows of 20 and 7 pixels of a fourth make 69 words. Pixel (19,
    // 2) has index 59 and is still held, so it can be compared; row 3 is incomplete.
    truncated.words.resize(2 + 20 * 3 + 7);
    SetBits(truncated);
    s = GetBits();
    EXPECT_EQ(ColorAt(s, 19, 2), ColorAt(truncated, 19, 2));
    EXPECT_EQ(ColorAt(s, 19, 3), kWhite);
    // Nothing is expected of the pixels here: an empty snapshot and one of width 0 merely have to
    // return.
    SetBits(PixelSnapshot{});
    SetBits(PixelSnapshot::Make(0, 9));
}

TEST_F(BitmapSurface, HatchStylesAreNotSolidAndUseBothColours) {
    // Styles 1 to 6 are the hatched ones. White is the background from SetUp, showing between the
    // red lines.
    for (int style = 1; style <= 6; ++style) {
        ClearSurface(kRed, style);
        EXPECT_EQ(ColorsOf(GetBits()), (std::set<std::int32_t>{kRed, kWhite})) << style;
    }
    // Hatch lines over a transparent background leave what was there between them.
    ClearSurface(kGreen, 0);
    // kColorNone makes the background transparent for what is drawn next.
    SetColors(kColorUnchanged, kColorNone);
    ClearSurface(kBlue, 2);
    EXPECT_EQ(ColorsOf(GetBits()), (std::set<std::int32_t>{kBlue, kGreen}));
    // Zero and values on either side of 1 to 6 must all fill solidly, without a trace of the
    // background.
    for (const int solid : {0, 7, 100, -1}) {
        ClearSurface(kRed, solid);
        EXPECT_EQ(ColorsOf(GetBits()), (std::set<std::int32_t>{kRed})) << solid;
    }
}

TEST_F(BitmapSurface, SetColorsLeavesAColourUnchangedOnMinusThree) {
    SetColors(kRed, kBlue);
    SetColors(kColorUnchanged, kGreen);
    // A default clear shows the background colour and a default line shows the foreground, so one
    // bitmap reveals both settings.
    ClearSurface(kColorDefault, 0);
    DrawLine(0, 0, 5, 0, kColorDefault);
    PixelSnapshot s = GetBits();
    EXPECT_EQ(ColorAt(s, 10, 10), kGreen);
    EXPECT_EQ(ColorAt(s, 0, 0), kRed);
    SetColors(kBlue, kColorUnchanged);
    ClearSurface(kColorDefault, 0);
    EXPECT_EQ(ColorAt(GetBits(), 3, 3), kGreen);
    // -1 takes the system's colours, which differ from each other.
    SetColors(kColorDefault, kColorDefault);
    ClearSurface(kColorDefault, 0);
    DrawLine(0, 0, 5, 0, kColorDefault);
    s = GetBits();
    // The colours themselves depend on the system, so only their difference can be checked.
    EXPECT_NE(ColorAt(s, 0, 0), ColorAt(s, 10, 10));
}

TEST(SurfaceStretch, ShrinkingAveragesAndGrowingKeepsAUniformColour) {
    BitmapHandle checker = NewBitmap(2, 2);
    AttachSurface(checker);
    PixelSnapshot pattern = PixelSnapshot::Make(2, 2);
    // White lies on one diagonal and black on the other, so a fair average of the four is 127.5 in
    // each channel.
    pattern.Pixels()[0] = pattern.Pixels()[3] = 0x00FFFFFF;
    pattern.Pixels()[1] = pattern.Pixels()[2] = 0x00000000;
    SetBits(pattern);
    BitmapHandle one = NewBitmap(1, 1);
    AttachSurface(one);
    StretchFrom(checker);
    const std::uint32_t mean = GetBits().Pixels()[0];
    for (const int shift : {0, 8, 16}) {
        const int channel = static_cast<int>((mean >> shift) & 0xFF);
        // The margin of 2 leaves room for how the scaler rounds.
        EXPECT_NEAR(channel, 128, 2) << "shift " << shift;
    }
    BitmapHandle big = NewBitmap(9, 7);
    // StretchFrom reads its argument and draws into the current surface, so the small bitmap is
    // attached to be painted and the large one is attached after it to receive the result.
    AttachSurface(one);
    ClearSurface(0x00336699, 0);
    AttachSurface(big);
    StretchFrom(one);
    // The three channels differ, so swapping red and blue on the way would show.
    EXPECT_EQ(ColorsOf(GetBits()), (std::set<std::int32_t>{0x00336699}));
    EXPECT_EQ(GetCanvasSize().width, 9);
    for (BitmapHandle b : {checker, one, big}) DeleteBitmap(b);
}

TEST_F(BitmapSurface, TextChangesPixelsAndMovesThePositionToTheNextLine) {
    DrawText(2, 1, "Hg 12");
    PixelSnapshot s = GetBits();
    // Exactly two colours means the letters have no smoothed edges in between.
    EXPECT_EQ(ColorsOf(s), (std::set<std::int32_t>{kBlack, kWhite}));
    const CanvasPoint first = GetDrawingPosition();
    EXPECT_EQ(first.x, 2);
    // The position started at row 1, so this asks for a line height of more than 6 pixels.
    EXPECT_GT(first.y, 1 + 6);
    DrawText(2, 1, "a\nb");
    const CanvasPoint second = GetDrawingPosition();
    // Taking off the starting row leaves pure line heights, and two lines must be exactly twice
    // one.
    EXPECT_EQ(second.y - 1, 2 * (first.y - 1));
    // An opaque background fills behind the letters; a transparent one leaves the canvas.
    SetColors(kRed, kBlue);
    ClearSurface(kGreen, 0);
    DrawText(0, 0, "W");
    // Red letters, their blue background and untouched green canvas must all be there, with no
    // blends.
    EXPECT_EQ(ColorsOf(GetBits()), (std::set<std::int32_t>{kRed, kBlue, kGreen}));
    SetColors(kColorUnchanged, kColorNone);
    ClearSurface(kGreen, 0);
    DrawText(0, 0, "W");
    // Starts five columns before the right border, so it runs off the bitmap; it ends in a
    // two-byte and a three-byte UTF-8 character.
    DrawText(15, 12, "clipped at the edge \xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(ColorsOf(GetBits()), (std::set<std::int32_t>{kRed, kGreen}));
}

TEST_F(DisplaySurface, CanvasFollowsTheClientSize) {
    EXPECT_EQ(GetCanvasSize().width, 100);
    EXPECT_EQ(GetCanvasSize().height, 80);
    // The canvas and the control's client area take the new size together.
    SetClientSize(64, 48);
    EXPECT_EQ(GetClientRect(control).right, 64);
    EXPECT_EQ(GetClientRect(control).bottom, 48);
    EXPECT_EQ(GetCanvasSize().width, 64);
    EXPECT_EQ(GetBits().Height(), 48);
    // Zero and negative sizes are raised to 1 on each axis.
    SetClientSize(0, -5);
    EXPECT_EQ(GetCanvasSize().width, 1);
    EXPECT_EQ(GetCanvasSize().height, 1);
}

TEST_F(DisplaySurface, LargerCanvasKeepsItsContentFillsTheRestAndShowsScrollBars) {
    ClearSurface(kRed, 0);
    // The background set here is what fills the canvas area that the growth adds; red marks what
    // was there before.
    SetColors(kColorUnchanged, kBlue);
    SetCanvasSize(300, 200);
    EXPECT_EQ(GetCanvasSize().width, 300);
    EXPECT_EQ(GetCanvasSize().height, 200);
    const PixelSnapshot s = GetBits();
    // Pixel (99, 79) is the last of the old canvas; (100, 0) and (0, 80) are the first ones to its
    // right and below it.
    EXPECT_EQ(ColorAt(s, 99, 79), kRed);
    EXPECT_EQ(ColorAt(s, 100, 0), kBlue);
    EXPECT_EQ(ColorAt(s, 0, 80), kBlue);
    EXPECT_EQ(ColorAt(s, 299, 199), kBlue);
    // Both scroll bars take room from the client area; the control keeps its size.
    const Rect client = GetClientRect(control);
    // Only an upper bound is checked, because the thickness of a scroll bar depends on the style
    // in use.
    EXPECT_LT(client.right, 100);
    EXPECT_LT(client.bottom, 80);
    EXPECT_EQ(GetWindowRect(control).Width(), 100);
    // Drawing coordinates are canvas coordinates, also past the control.
    DrawBox(250, 150, 260, 160, 0, kGreen, kColorDefault, 0);
    EXPECT_EQ(ColorAt(GetBits(), 255, 155), kGreen);
    // A wider canvas only: one bar, and 0 keeps the height it has.
    SetClientSize(100, 80);
    // The call above has brought the canvas back to 100 x 80, and that is the height the 0 keeps.
    SetCanvasSize(400, 0);
    EXPECT_EQ(GetCanvasSize().width, 400);
    EXPECT_EQ(GetCanvasSize().height, 80);
    EXPECT_LT(GetClientRect(control).bottom, 80);
    // A canvas asked smaller than the client takes the client size: no bars.
    SetClientSize(100, 80);
    SetCanvasSize(10, 10);
    EXPECT_EQ(GetCanvasSize().width, 100);
    EXPECT_EQ(GetClientRect(control).right, 100);
    EXPECT_EQ(GetClientRect(control).bottom, 80);
}

// A display's canvas shared with a snapshot: the snapshot's pixels are the canvas's, what is
// drawn lands in the snapshot, and SetBits of it changes nothing. Each way the sharing ends
// leaves the canvas what it held, and the snapshot the caller's alone.
struct SharingEnd {
    const char* name;
    // A plain function pointer, which the lambdas in the list below convert to because they
    // capture nothing.
    void (*end)();
    int keptW, keptH;  // the part of the canvas that keeps the shared pixels
};

// Joins the display fixture, with its set-up and tear-down, to a parameter, so the one test below
// runs afresh for each way of ending.
class SharedCanvas : public DisplaySurface, public ::testing::WithParamInterface<SharingEnd> {};

TEST_P(SharedCanvas, HoldsTheSnapshotUntilTheSharingEnds) {
    PixelSnapshot frame = RandomSnapshot(100, 80, 11);
    // A separate copy taken before sharing, since drawing on the canvas will alter the frame
    // itself.
    const PixelSnapshot written = frame;
    ShareBits(frame);
    EXPECT_EQ(GetBits().words, written.words);
    frame.Pixels()[5] = 0x00123456;  // written into the snapshot: the canvas holds it
    EXPECT_EQ(GetBits().Pixels()[5], 0x00123456u);
    DrawBox(10, 10, 20, 20, 0, kGreen, kColorDefault, 0);
    EXPECT_EQ(ColorAt(frame, 15, 15), kGreen);
    // Records the canvas just before the sharing ends; what is kept afterwards is measured against
    // it.
    const PixelSnapshot held = GetBits();
    // Source and destination are the same pixels here, so the call has to leave them as they are.
    SetBits(frame);
    EXPECT_EQ(GetBits().words, held.words);
    GetParam().end();
    const PixelSnapshot kept = GetBits();
    // The two snapshots may differ in row length. At a canvas width of 64, pixel (5, 2) has index
    // 133 in the kept one but 205 in the held one, whose rows are 100 long.
    for (int y = 0; y < GetParam().keptH; ++y)
        for (int x = 0; x < GetParam().keptW; ++x)
            ASSERT_EQ(kept.Pixels()[y * kept.Width() + x], held.Pixels()[y * 100 + x])
                << x << "," << y;
    // Flipping all 24 colour bits changes any pixel for certain, so a canvas still tied to the
    // snapshot would show it.
    frame.Pixels()[0] ^= 0x00FFFFFF;  // the snapshot alone changes now
    EXPECT_EQ(GetBits().words, kept.words);
    // Shared again, a block of another size is refused: the canvas keeps its pixels.
    PixelSnapshot other = RandomSnapshot(kept.Width() + 1, kept.Height(), 12);
    // One column wider than the canvas, whichever ending ran. The change made after this call
    // would appear in the canvas if the block had been accepted.
    ShareBits(other);
    other.Pixels()[0] ^= 0x00FFFFFF;
    EXPECT_EQ(GetBits().words, kept.words);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. Shrinking keeps the top left 64 x 48; growing keeps the full old canvas.
INSTANTIATE_TEST_SUITE_P(
    Ends, SharedCanvas,
    ::testing::Values(SharingEnd{"unshared", [] { UnshareBits(); }, 100, 80},
                      SharingEnd{"resized", [] { SetClientSize(64, 48); }, 64, 48},
                      SharingEnd{"grown", [] { SetCanvasSize(300, 200); }, 100, 80}),
    [](const auto& end) { return std::string(end.param.name); });

TEST(SurfaceNone, NothingIsCurrentAfterBadAttachesAndDeletes) {
    // A null bitmap leaves no surface current, and the canvas then reports a size of 0 x 0.
    AttachSurface(nullptr);
    EXPECT_EQ(GetCanvasSize().width, 0);
    EXPECT_EQ(GetCanvasSize().height, 0);
    EXPECT_TRUE(GetBits().Empty());
    // Every operation is harmless without a surface.
    SetBits(PixelSnapshot::Make(3, 3));
    ClearSurface(kRed, 3);
    SetColors(kRed, kBlue);
    SetLineWidth(3);
    DrawLine(0, 0, 5, 5, kRed);
    DrawBox(0, 0, 5, 5, 50, kRed, kRed, 0);
    DrawText(0, 0, "x");
    SetClientSize(5, 5);
    SetCanvasSize(5, 5);
    StretchFrom(nullptr);
    Redraw();
    BitmapHandle bitmap = NewBitmap(4, 4);
    AttachSurface(bitmap);
    EXPECT_EQ(GetCanvasSize().width, 4);
    DeleteBitmap(bitmap);
    // Deleting the current bitmap also ends its being current, so no later call draws into freed
    // pixels.
    EXPECT_EQ(GetCanvasSize().width, 0);
    WindowHandle dialog = CreateDialogWindow("none", 0, 0, 0, 100, 100, nullptr);
    AddControl(dialog, ControlKind::Label, 7, "label", 0, 0, 0, 50, 20);
    AddControl(dialog, ControlKind::Display, 500, "", 0, 0, 0, 50, 20);
    // Id 7 exists but is a label, and 499 below does not exist; neither may become current.
    AttachSurface(dialog, 7, true);
    EXPECT_EQ(GetCanvasSize().width, 0);
    AttachSurface(dialog, 499, true);
    EXPECT_EQ(GetCanvasSize().width, 0);
    // The display is attached with the last argument false this time, and becomes current just the
    // same.
    AttachSurface(dialog, 500, false);
    EXPECT_EQ(GetCanvasSize().width, 50);
    DestroyWindow(dialog);
    // Destroying the dialog takes its display control along, so nothing is current again, as after
    // deleting a bitmap.
    EXPECT_EQ(GetCanvasSize().width, 0);
    ProcessPendingMessages();
    // Sizes beyond what memory holds give an empty bitmap.
    BitmapHandle huge = NewBitmap(100000, 100000);
    AttachSurface(huge);
    EXPECT_TRUE(GetBits().Empty());
    DeleteBitmap(huge);
}

TEST(SurfaceBitmapFile, OnlyReadableBmpFilesLoad) {
    TempFolder folder;
    BitmapHandle source = NewBitmap(7, 5);
    AttachSurface(source);
    SetBits(RandomSnapshot(7, 5, 11));
    // Read back from the bitmap before it is deleted, so the loaded file can be compared with what
    // was saved.
    const PixelSnapshot expected = GetBits();
    ASSERT_TRUE(SavePictureFile(source, folder.File("good.bmp")));
    ASSERT_TRUE(SavePictureFile(source, folder.File("picture.png")));
    DeleteBitmap(source);
    // The next three have the right extension but the wrong content: PNG data, 300 equal bytes,
    // and the first 20 bytes of a good file, which end inside its headers.
    WriteWholeFile(folder.File("png-named.bmp"), ReadWholeFile(folder.File("picture.png")));
    WriteWholeFile(folder.File("garbage.bmp"), std::string(300, '\x5A'));
    WriteWholeFile(folder.File("short.bmp"), ReadWholeFile(folder.File("good.bmp")).substr(0, 20));

    BitmapHandle loaded = LoadBitmapFile(folder.File("good.bmp"));
    ASSERT_NE(loaded, nullptr);
    AttachSurface(loaded);
    const PixelSnapshot got = GetBits();
    // Given both ends of both ranges, the comparison also fails when the sizes differ.
    EXPECT_TRUE(std::equal(expected.Bytes().begin(), expected.Bytes().end(), got.Bytes().begin(),
                           got.Bytes().end()));
    DeleteBitmap(loaded);
    for (const char* name :
         {"missing.bmp", "picture.png", "png-named.bmp", "garbage.bmp", "short.bmp", ""}) {
        // The empty name yields the folder's own path with a slash at the end, a directory and not
        // a file. The check after the loop passes a path that is truly empty.
        EXPECT_EQ(LoadBitmapFile(folder.File(name)), nullptr) << name;
    }
    EXPECT_EQ(LoadBitmapFile(""), nullptr);
}

}  // namespace

namespace {

// Short transparent texts come from a cache of what the renderer drew; the pixels must be the
// renderer's, wherever the text lands and whatever clips it.
TEST(SurfaceTextCache, SetsExactlyTheRenderersPixels) {
    const char* texts[] = {" 0", "-37", " 37", "-2147483648", " 123", "Hg 12", "W", "   "};
    // One place lies well inside, one hangs over the top left, one reaches towards the bottom
    // right of the 120 x 40 bitmap, and one has fractions.
    const CanvasPoint places[] = {{3, 2}, {-4, -3}, {110, 30}, {2.5, 7.5}};
    const auto draw = [&](bool cache, bool clipped) {
        SetTextCache(cache);
        BitmapHandle bitmap = NewBitmap(120, 40);
        AttachSurface(bitmap);
        SetColors(kBlack, kColorNone);
        ClearSurface(kWhite, 0);
        // Set after the clear, so the whole bitmap is white and only the texts are clipped.
        if (clipped) SetDrawingClip({10, 5, 60, 25});
        for (const char* text : texts) {
            for (const CanvasPoint& p : places) DrawText(p.x, p.y, text);
            // The first text is drawn in black and the later ones in red, so a cache has to keep
            // colours apart. The background stays transparent throughout.
            SetColors(kRed, kColorNone);
        }
        PixelSnapshot drawn = GetBits();
        DeleteBitmap(bitmap);
        // Leaves the cache on, whichever setting was just drawn with.
        SetTextCache(true);
        return drawn;
    };
    for (const bool clipped : {false, true}) {
        const PixelSnapshot rendered = draw(false, clipped);
        // Drawn twice with the cache on, so texts new to it and texts it may already hold are both
        // held against the picture made without it.
        EXPECT_EQ(draw(true, clipped).words, rendered.words) << clipped;
        EXPECT_EQ(draw(true, clipped).words, rendered.words) << "from the cache " << clipped;
    }
}

TEST_F(BitmapSurface, DrawingChangesOnlyPixelsInsideTheClipUntilTheNextAttach) {
    // Right and bottom are exclusive, so the clip covers columns 5 to 14 and rows 4 to 11. The
    // clear in SetUp came before it, which is why the pixels outside start out white.
    const Rect clip{5, 4, 15, 12};
    SetDrawingClip(clip);
    ClearSurface(kRed, 0);
    ClearSurface(kGreen, 3);
    DrawLine(0, 0, 20, 16, kBlue);
    DrawBox(-5, -5, 30, 30, 0, kBlack, kBlue, 0);
    DrawBox(0, 0, 18, 14, 30, kBlack, kGreen, 2);
    SetLineWidth(3);
    DrawBox(2, 2, 17, 13, 0, kBlue, kColorNone, 0);
    DrawText(0, 0, "Wide 88");
    const PixelSnapshot s = GetBits();
    int changedInside = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inside =
                x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            if (!inside) {
                ASSERT_EQ(ColorAt(s, x, y), kWhite) << x << "," << y;
            } else {
                // Counted so that a clip which suppressed all drawing would fail too.
                changedInside += ColorAt(s, x, y) != kWhite;
            }
        }
    }
    EXPECT_GT(changedInside, 0);
    // Attaching the same bitmap again lifts the clip, so the clear after it reaches every pixel.
    AttachSurface(bitmap);
    ClearSurface(kRed, 0);
    EXPECT_EQ(ColorsOf(GetBits()), (std::set<std::int32_t>{kRed}));
}

// The dialog procedure is a plain function and can capture nothing, so its record lives in a
// static list that the test must clear first.
std::vector<std::pair<std::uint32_t, LParam>>& Scrolls() {
    static std::vector<std::pair<std::uint32_t, LParam>> seen;
    return seen;
}

std::intptr_t RecordScrolls(WindowHandle, std::uint32_t message, WParam, LParam lParam) {
    // For scroll messages lParam carries the handle of the control that scrolled.
    if (message == WM_HSCROLL || message == WM_VSCROLL) Scrolls().emplace_back(message, lParam);
    return 0;
}

TEST_F(DisplaySurface, TheViewFollowsTheWheelAndTheDialogHearsOfEveryScroll) {
    Scrolls().clear();
    ShowModelessDialog(dialog, RecordScrolls);
    ProcessPendingMessages();
    AttachSurface(dialog, 500, true);
    SetCanvasSize(400, 300);
    EXPECT_TRUE(Scrolls().empty());  // the program's own size changes are not the user's
    const Rect first = GetCanvasView();
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 0);
    EXPECT_EQ(first.Width(), GetClientRect(control).Width());

    // One wheel notch is 120. The amounts are horizontal first, then vertical, and negative ones
    // move the view down or right.
    InjectWheel(control, 10, 10, 0, -120);  // down
    InjectWheel(control, 10, 10, -120, 0);  // right
    const Rect view = GetCanvasView();
    // Only the direction is checked here, not how far one notch goes.
    EXPECT_GT(view.top, 0);
    EXPECT_GT(view.left, 0);
    EXPECT_EQ(view.Height(), first.Height());
    const std::vector<std::pair<std::uint32_t, LParam>> expected = {
        {WM_VSCROLL, reinterpret_cast<LParam>(control)},
        {WM_HSCROLL, reinterpret_cast<LParam>(control)}};
    // Comparing the whole list pins the order and the count: one message for each scroll, the
    // vertical one first.
    EXPECT_EQ(Scrolls(), expected);

    // A memory bitmap is all in view.
    BitmapHandle bitmap = NewBitmap(30, 20);
    AttachSurface(bitmap);
    EXPECT_EQ(GetCanvasView().right, 30);
    EXPECT_EQ(GetCanvasView().bottom, 20);
    DeleteBitmap(bitmap);
}

TEST_F(DisplaySurface, ACanvasAskedBeyondTheLimitIsCutToIt) {
    SetCanvasSize(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    const CanvasSize size = GetCanvasSize();
    // The width is cut to 32767, and the area limit of 67,108,864 pixels then leaves room for at
    // most 2048 rows.
    EXPECT_EQ(size.width, 32767);
    EXPECT_GT(size.height, 80);
    // Widened to 64 bits before multiplying, so that an oversized canvas could not overflow and
    // slip under the limit.
    EXPECT_LE(std::int64_t{size.width} * size.height, std::int64_t{64} * 1024 * 1024);
    DrawBox(0, 0, 1e9, 1e9, 0, kBlack, kRed, 0);
    EXPECT_EQ(ColorAt(GetBits(), 1, 1), kRed);
}

}  // namespace
