// Pictures dropped on the main window from a file manager, through the windowing system.
#include "viewer/picture_drop.h"

#include <gtest/gtest.h>

#include "platform/drops.h"
#include "system/files.h"
#include "tests/support/viewer_run.h"
#include "viewer/image_loading.h"

namespace {

// The sample paths hold no character that needs escaping.
std::string FileUrl(const std::string& path) {
    return "file://" + path;
}

// Gives a plain path, not a URL: the same string goes into the settings text and is compared with
// FileName, while a drop needs FileUrl around it.
std::string Sample(const std::string& name) {
    return ProgramFolder() + "/images/" + name;
}

// One drop and the state expected after it. A refused case repeats the starting picture's values,
// so the same checks prove that nothing changed.
struct DropCase {
    const char* name;
    std::vector<std::string> urls;
    bool accepted;
    std::string fileName;  // after the drop; the stored koi.gif when refused
    int imageW;
    std::string status;
};

// ViewerTest already brings the gtest fixture, so only the parameter interface is added;
// TestWithParam would bring a second Test base.
class PictureDropTest : public ViewerTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(PictureDropTest, TakesTheFirstLocalFileOnly) {
    const DropCase& c = GetParam();
    Run("[All]\nFileName=" + Sample("koi.gif") + "\n", [&c](ViewerState& s) {
        ASSERT_EQ(s.ImageW, 320);
        // Over the picture, where a user lets go of it.
        EXPECT_EQ(InjectDrop(s.DisplayControl, 20, 20, c.urls), c.accepted);
        EXPECT_EQ(s.FileName, c.fileName);
        EXPECT_TRUE(AwaitPicture());
        EXPECT_EQ(s.ImageW, c.imageW);
        EXPECT_EQ(GetStatusText(s.StatusBar, 0), c.status);
        EXPECT_EQ(GetStatusText(s.StatusBar, 3), "  " + NamePart(c.fileName));
    });
}

// Widths tell which file was taken: TwoFiles expects 640 from the first, not 1280 from the second.
// WebThenFile expects 800, so a web address is passed over and does not end the search. The case
// names become test names and must stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Drops, PictureDropTest,
    ::testing::Values(DropCase{"OneFile",
                               {FileUrl(Sample("lilypond.png"))},
                               true,
                               Sample("lilypond.png"),
                               1280,
                               "File:  1280 x 720"},
                      DropCase{"TwoFiles",
                               {FileUrl(Sample("mosaic.bmp")), FileUrl(Sample("lilypond.png"))},
                               true,
                               Sample("mosaic.bmp"),
                               640,
                               "File:  640 x 480"},
                      DropCase{"WebAddress",
                               {"https://example.org/pond.jpg"},
                               false,
                               Sample("koi.gif"),
                               320,
                               "File:  320 x 240"},
                      DropCase{"WebThenFile",
                               {"https://example.org/pond.jpg", FileUrl(Sample("foot.jpg"))},
                               true,
                               Sample("foot.jpg"),
                               800,
                               "File:  800 x 600"},
                      DropCase{"Folder",
                               {FileUrl(ProgramFolder() + "/images")},
                               false,
                               Sample("koi.gif"),
                               320,
                               "File:  320 x 240"},
                      DropCase{"MissingFile",
                               {FileUrl(Sample("gone.png"))},
                               false,
                               Sample("koi.gif"),
                               320,
                               "File:  320 x 240"}),
    [](const ::testing::TestParamInfo<DropCase>& param) { return param.param.name; });

class DropAnywhereTest : public ViewerTest {};

TEST_F(DropAnywhereTest, ADropOverTheStatusBarCountsToo) {
    Run("", [](ViewerState& s) {
        EXPECT_TRUE(InjectDrop(s.StatusBar, 5, 5, {FileUrl(Sample("koi.gif"))}));
        EXPECT_TRUE(AwaitPicture());
        EXPECT_EQ(s.ImageW, 320);
        // Refused once the dialog no longer takes files.
        DragAcceptFiles(s.MainDialog, false);
        EXPECT_FALSE(InjectDrop(s.StatusBar, 5, 5, {FileUrl(Sample("foot.jpg"))}));
        EXPECT_EQ(s.ImageW, 320);
    });
}

}  // namespace
