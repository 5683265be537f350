// plashwell-lite running in a real dialog: its mouse input through the main dialog, its
// settings file beside the data map's keys, and its start without a readable picture.
#include "viewer/main_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/file_dialog.h"
#include "platform/toolbar.h"
#include "tests/support/text_lines.h"
#include "tests/support/viewer_run.h"
#include "viewer/display_geometry.h"
#include "viewer/image_choosing.h"
#include "viewer/image_loading.h"

namespace {

// --- Mouse input through the main dialog ---------------------------------------------------

// Where a stroke runs, in the main dialog's client area, from the running layout.
using Stroke = std::vector<Point> (*)(const ViewerState&, const Rect& client);

struct MouseCase {
    const char* name;
    const char* ini;  // added to the picture and window of every case
    Stroke stroke;
    WParam buttons;
    bool reaches;  // the stroke's points, taken as display positions, would splash the field
    bool ripples;  // and they do
};

void PrintTo(const MouseCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr int kRadius = 15;

class CompactBuildMouse : public ::testing::TestWithParam<MouseCase> {};

// Cells the stroke's splashes cover, each Disturb times the number of splashes on it.
std::vector<std::int32_t> ExpectedHeights(const ViewerState& s, const std::vector<Point>& stroke) {
    const int w = s.Field.DisplayW;
    const int h = s.Field.DisplayH;
    std::vector<std::int32_t> heights(static_cast<std::size_t>(w) * h, 0);
    for (const Point& p : stroke) {
        const int px = p.x - s.OffsetX;
        const int py = p.y - s.OffsetY;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (std::abs(x - px) <= kRadius && std::abs(y - py) <= kRadius)
                    heights[static_cast<std::size_t>(y) * w + x] += s.Params.Disturb;
            }
        }
    }
    return heights;
}

// "" when the heights match, else how many cells differ and the first of them.
std::string Mismatch(const ViewerState& s, const std::vector<std::int32_t>& got,
                     const std::vector<std::int32_t>& expected) {
    std::size_t count = 0;
    std::string first;
    for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        if (got[i] == expected[i]) continue;
        if (count++ == 0) {
            const std::size_t w = static_cast<std::size_t>(s.Field.DisplayW);
            first = " first at (" + std::to_string(i % w) + ", " + std::to_string(i / w) +
                    "): " + std::to_string(got[i]) + " for " + std::to_string(expected[i]);
        }
    }
    if (got.size() != expected.size()) return "sizes differ";
    return count == 0 ? "" : std::to_string(count) + " cells differ," + first;
}

std::vector<std::int32_t> SplashedHeights(const ViewerState& s) {
    const auto begin = s.Field.Heights.begin() + s.Field.CurOff;
    return {begin, begin + static_cast<std::ptrdiff_t>(s.Field.DisplayW) * s.Field.DisplayH};
}

TEST_P(CompactBuildMouse, StirsOnlyFromTheDialogsOwnArea) {
    const MouseCase& c = GetParam();
    ViewerRun program;
    EXPECT_TRUE(WritePicture(program.Folder().File("square.bmp"), 100, 100));
    // A wide window: the square picture leaves margins left and right of the display.
    const std::string ini =
        "[All]\nWidth= 1400\nHeight= 400\nFileName=square.bmp\nRipRad= " + std::to_string(kRadius) +
        "\n" + c.ini;
    program.Run(
        ini,
        [&c](ViewerState& s) {
            ASSERT_EQ(s.ImageW, 100);
            ASSERT_GT(s.OffsetX, 2 * kRadius);
            const Rect client = GetClientRect(s.MainDialog);
            const std::vector<Point> stroke = c.stroke(s, client);
            const std::vector<std::int32_t> reached = ExpectedHeights(s, stroke);
            ASSERT_EQ(
                std::any_of(reached.begin(), reached.end(), [](std::int32_t v) { return v != 0; }),
                c.reaches);
            ResizeWindow(s);  // a flat field, and no tick until the stroke is done
            for (std::size_t i = 0; i < stroke.size(); ++i) {
                const MouseAction action = c.buttons == 0
                                               ? MouseAction::Move
                                               : (i == 0 ? MouseAction::Press : MouseAction::Move);
                InjectMouse(s.MainDialog, action, stroke[i].x, stroke[i].y, c.buttons);
            }
            if (c.buttons != 0) {
                const Point last = stroke.back();
                InjectMouse(s.MainDialog, MouseAction::Release, last.x, last.y, c.buttons);
            }
            const std::vector<std::int32_t> expected =
                c.ripples ? reached : std::vector<std::int32_t>(reached.size(), 0);
            EXPECT_EQ(Mismatch(s, SplashedHeights(s), expected), "");
        },
        kLiteBuild);
}

std::vector<Point> OverThePicture(const ViewerState& s, const Rect&) {
    return {{s.OffsetX + 40, s.OffsetY + 50}, {s.OffsetX + 48, s.OffsetY + 53}};
}

// Along the outside of the left edge, close enough for the squares to reach into the field.
std::vector<Point> BesideTheLeftEdge(const ViewerState& s, const Rect&) {
    return {{s.OffsetX - 4, s.OffsetY + 100},
            {s.OffsetX - 4, s.OffsetY + 110},
            {s.OffsetX - 9, s.OffsetY + 120}};
}

std::vector<Point> BeyondTheRadius(const ViewerState& s, const Rect&) {
    return {{s.OffsetX - kRadius - 1, s.OffsetY + 60}, {s.OffsetX - kRadius - 8, s.OffsetY + 70}};
}

// Within the radius of the bottom rows, but over the status bar, which keeps its input.
std::vector<Point> OverTheStatusBar(const ViewerState& s, const Rect& client) {
    return {{s.OffsetX + 40, client.Height() - 12}, {s.OffsetX + 60, client.Height() - 12}};
}

// Over the toolbar's own area, right of its buttons, just above the display's top row.
std::vector<Point> OverTheToolbar(const ViewerState& s, const Rect&) {
    int right = 0;
    for (const int id : s.build->commands.buttons)
        right = std::max(right, GetToolbarItemRect(s.ToolbarWindow, id).right);
    const int x = std::max(right + 10, s.OffsetX + 10);
    EXPECT_LT(x + 20, s.OffsetX + s.DisplayW);
    const int y = GetClientRect(s.ToolbarWindow).Height() - 3;
    return {{x, y}, {x + 20, y}};
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, CompactBuildMouse,
    ::testing::Values(MouseCase{"OverThePicture", "", OverThePicture, MK_LBUTTON, true, true},
                      MouseCase{"BesideTheLeftEdge", "", BesideTheLeftEdge, MK_LBUTTON, true, true},
                      MouseCase{"BeyondTheRadius", "", BeyondTheRadius, MK_LBUTTON, false, true},
                      MouseCase{"OverTheStatusBar", "", OverTheStatusBar, MK_LBUTTON, true, false},
                      MouseCase{"OverTheToolbar", "", OverTheToolbar, MK_LBUTTON, true, false},
                      MouseCase{"RightButton", "", OverThePicture, MK_RBUTTON, true, false},
                      MouseCase{"NoButton", "", OverThePicture, 0, true, false},
                      MouseCase{"Locked", "LockImage= 1\n", OverThePicture, MK_LBUTTON, true,
                                false}),
    [](const ::testing::TestParamInfo<MouseCase>& param) { return param.param.name; });

// --- The settings file ---------------------------------------------------------------------

TEST(CompactBuildSettings, DataMapKeysStayAsTheyWereAndTheOthersAreRewritten) {
    ViewerRun program;
    program.Run(
        "[All]\nMapCell=25\nMapX=-4\nAutoFit=0\nMapDialogH=7\nDecay=77\nRain=1\n",
        [](ViewerState& s) {
            EXPECT_EQ(s.Params.Decay, 77);
            EXPECT_EQ(s.MapCell, 0);  // not read
        },
        kLiteBuild);
    const std::string saved = ReadWholeFile(program.IniPath());
    for (const char* kept : {"MapCell=25", "MapX=-4", "AutoFit=0", "MapDialogH=7"})
        EXPECT_TRUE(HasLine(saved, kept)) << kept << " in\n" << saved;
    EXPECT_TRUE(HasLine(saved, "Decay= 77"));
    EXPECT_TRUE(HasLine(saved, "Rain= 1"));
    EXPECT_TRUE(HasLine(saved, "TBH= 55"));
    EXPECT_TRUE(HasLine(saved, "FileName=images\\foot.bmp"));
    EXPECT_EQ(saved.find("MapY"), std::string::npos);  // a missing map key is not added
}

// --- Starting without a readable picture ----------------------------------------------------

struct NoPictureCase {
    const char* name;
    const char* fileName;
    void (*prepare)(const TempFolder&);
};

void PrintTo(const NoPictureCase& c, std::ostream* os) {
    *os << c.name;
}

class CompactBuildWithoutPicture : public ::testing::TestWithParam<NoPictureCase> {};

TEST_P(CompactBuildWithoutPicture, ShowsAnEmptyDisplayAndTakesTheNextBitmap) {
    const NoPictureCase& c = GetParam();
    ViewerRun program;
    c.prepare(program.Folder());
    const std::string ini = std::string("[All]\nRain= 1\nFileName=") + c.fileName + "\n";
    program.Run(
        ini,
        [&program](ViewerState& s) {
            EXPECT_EQ(s.ImageW, 0);
            EXPECT_EQ(s.ImageH, 0);
            EXPECT_EQ(GetStatusText(s.StatusBar, 0), "File:  0x 0");
            EXPECT_EQ(GetStatusText(s.StatusBar, 1), "Display:  500x 220");
            const Rect display = GetClientRect(s.DisplayControl);
            EXPECT_EQ(display.Width(), 500);
            EXPECT_EQ(display.Height(), 220);
            // One colour, and not the display's red: the dialog's own background.
            ASSERT_EQ(s.OutSnapshot.PixelCount(), 500u * 220u);
            const std::uint32_t first = s.OutSnapshot.Pixels()[0];
            EXPECT_NE(first, 0x00FF0000u);
            EXPECT_TRUE(std::all_of(s.OutSnapshot.Pixels(),
                                    s.OutSnapshot.Pixels() + s.OutSnapshot.PixelCount(),
                                    [first](std::uint32_t p) { return p == first; }));

            // Rain, ticks and a drag run on and change nothing.
            const std::int32_t ticks = s.RainCounter;
            EXPECT_TRUE(WaitUntil([&s, ticks] { return s.RainCounter > ticks + 6; }));
            InjectMouse(s.MainDialog, MouseAction::Press, s.OffsetX + 50, s.OffsetY + 50,
                        MK_LBUTTON);
            InjectMouse(s.MainDialog, MouseAction::Move, s.OffsetX + 60, s.OffsetY + 50,
                        MK_LBUTTON);
            EXPECT_EQ(s.Field.DisplayW, 0);
            EXPECT_EQ(s.OutSnapshot.Pixels()[0], first);

            // Fit sizes the window to the empty area.
            FitDialog(s);
            ProcessPendingMessages();
            const Rect client = GetClientRect(s.MainDialog);
            EXPECT_EQ(client.Width(), 500);
            EXPECT_EQ(client.Height(), s.TBH + 220 + kStatusAllowance);

            // New with a bitmap chosen shows it; Next goes on to the following bitmap.
            const std::string images = program.Folder().File("images/");
            EXPECT_TRUE(WritePicture(images + "later.bmp", 80, 40));
            EXPECT_TRUE(WritePicture(images + "other.bmp", 30, 20));
            s.ImagesFolder = images;
            SetOpenFileResponder([&images](const OpenFileDialogView&) {
                return OpenFileAnswer{false, images + "later.bmp"};
            });
            EXPECT_TRUE(SelectAndLoad(s));
            SetOpenFileResponder({});
            EXPECT_TRUE(AwaitPicture());
            EXPECT_EQ(GetStatusText(s.StatusBar, 0), "File:  80x 40");
            EXPECT_GT(s.Field.DisplayW, 0);
            ViewNext(s);
            EXPECT_TRUE(LoadBgImage(s));
            EXPECT_TRUE(AwaitPicture());
            EXPECT_EQ(GetStatusText(s.StatusBar, 0), "File:  30x 20");
        },
        kLiteBuild);
}

void NothingThere(const TempFolder&) {}

void PngPicture(const TempFolder& folder) {
    EXPECT_TRUE(WritePicture(folder.File("photo.png"), 64, 48));
}

void BrokenBitmap(const TempFolder& folder) {
    WriteWholeFile(folder.File("broken.bmp"), "BM this is not a bitmap");
}

void FolderNamedLikeABitmap(const TempFolder& folder) {
    std::filesystem::create_directories(folder.File("images/foot.bmp"));
}

INSTANTIATE_TEST_SUITE_P(
    FirstFiles, CompactBuildWithoutPicture,
    ::testing::Values(NoPictureCase{"MissingDefault", "images\\foot.bmp", NothingThere},
                      NoPictureCase{"PngNamedInTheIni", "photo.png", PngPicture},
                      NoPictureCase{"BrokenBitmap", "broken.bmp", BrokenBitmap},
                      NoPictureCase{"Folder", "images\\foot.bmp", FolderNamedLikeABitmap}),
    [](const ::testing::TestParamInfo<NoPictureCase>& param) { return param.param.name; });

}  // namespace
