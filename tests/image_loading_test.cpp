// Loading the picture file into the image bitmap: formats, the placeholder for anything that
// is not a decodable file, gray mode, and this platform's path forms.
#include "viewer/image_loading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QWidget>
#include <filesystem>

#include "platform/picture_files.h"
#include "platform/picture_loading.h"
#include "platform/qt/qt_window.h"
#include "system/files.h"
#include "tests/support/picture_writing.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"
#include "tests/support/viewer_run.h"

namespace {

// Loads files through LoadBgImage and checks the size left in the state, the pixels of its bitmap
// and what the user is told on failure. Most tests write a picture into a temporary folder that is
// also the current directory, load it by name and read the bitmap back through the drawing
// surface. Loads in one test share one state, so a later one shows what an earlier picture leaves
// behind. The tests of messages run a whole viewer with standard error sent to a file, where the
// expected line begins with the program's own file name.
std::string ProgramName() {
    return NamePart(ProgramPath());
}

constexpr std::uint32_t kOrange = 0x00FFA500;  // as a snapshot pixel reads: 0x00RRGGBB
constexpr std::uint32_t kBlack = 0x00000000;

// GetBits takes no argument and reads the attached surface, so the bitmap must be attached first.
// It also stays attached afterwards.
PixelSnapshot ImagePixels(const ViewerState& state) {
    AttachSurface(state.ImageBitmap);
    return GetBits();
}

// Pixels lie row after row: in a 500-wide picture, (30, 100) is at 100 * 500 + 30 = 50030. Nothing
// checks the range, so callers pass a point inside the picture. The top byte is masked off to
// compare with the colours above.
std::uint32_t PixelAt(const PixelSnapshot& snap, int x, int y) {
    return snap.Pixels()[y * snap.Width() + x] & 0x00FFFFFF;
}

class ImageLoadingTest : public ::testing::Test {
  protected:
    ImageLoadingTest() { state_.build = &kMainBuild; }
    ~ImageLoadingTest() override { DeleteBitmap(state_.ImageBitmap); }

    // A colourful picture of the given size written to the file.
    void WritePicture(const std::string& name, int w, int h) {
        // The name may hold folders, as in "pics/...", and these must exist before the file is
        // saved.
        std::filesystem::create_directories(
            std::filesystem::path(folder_.File(name)).parent_path());
        BitmapHandle bitmap = NewBitmap(w, h);
        AttachSurface(bitmap);
        // Strong colours are needed: a picture that was gray already would look the same with gray
        // mode on and off.
        SetColors(0x000000FF, 0x0000FF00);
        ClearSurface(kColorDefault, 5);
        DrawBox(w / 4, h / 4, w / 2, h / 2, 0, 0x00FF0000, 0x00FF0000, 0);
        ASSERT_TRUE(SavePictureFile(bitmap, folder_.File(name)));
        DeleteBitmap(bitmap);
    }

    void Load(const std::string& fileName) {
        state_.FileName = fileName;
        LoadBgImageAndWait(state_);
    }

    TempFolder folder_;
    // Declared after folder_ because it is built from that folder's path. Members are destroyed in
    // reverse order, so this one goes before the folder does.
    CurrentDirectory here_{folder_.Path()};
    ViewerState state_;
};

struct FormatCase {
    const char* name;
    int w, h;
};

class PictureFormats : public ImageLoadingTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PictureFormats, DecodeAtTheirOwnSize) {
    const FormatCase c = GetParam();
    WritePicture(c.name, c.w, c.h);
    Load(c.name);
    EXPECT_EQ(state_.ImageW, c.w);
    EXPECT_EQ(state_.ImageH, c.h);
    const PixelSnapshot pixels = ImagePixels(state_);
    // State and bitmap are checked apart because they can differ: a large photo may be decoded
    // smaller than the size the state reports.
    EXPECT_EQ(pixels.Width(), c.w);
    EXPECT_EQ(pixels.Height(), c.h);
}

// The tests are named by index because GoogleTest allows no dots in a test name, which rules out
// the file names.
INSTANTIATE_TEST_SUITE_P(ImageLoading, PictureFormats,
                         ::testing::Values(FormatCase{"photo.jpg", 640, 480},
                                           FormatCase{"drawing.png", 123, 45},
                                           FormatCase{"old.bmp", 31, 17}),
                         [](const auto& param) { return "Format" + std::to_string(param.index); });

// The pictures shipped beside the program, GIF among them (which Qt reads but cannot write).
TEST_F(ImageLoadingTest, ShippedSamplesDecode) {
    const std::string images = ProgramFolder() + "/images/";
    // No two samples have the same size, so a load that kept the previous picture would be
    // noticed.
    const FormatCase samples[] = {{"foot.jpg", 800, 600},
                                  {"koi.gif", 320, 240},
                                  {"lighthouse.jpg", 600, 900},
                                  {"lilypond.png", 1280, 720},
                                  {"mosaic.bmp", 640, 480}};
    for (const FormatCase& c : samples) {
        Load(images + c.name);
        EXPECT_EQ(state_.ImageW, c.w) << c.name;
        EXPECT_EQ(state_.ImageH, c.h) << c.name;
    }
}

class NotAPicture : public ImageLoadingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NotAPicture, GivesThePlaceholder) {
    // Its 640 x 480 differs from the placeholder's 500 x 220, so a size left over from it shows.
    WritePicture("first.png", 640, 480);
    Load("first.png");  // a previous picture, whose size must not linger
    std::filesystem::create_directory(folder_.File("folder"));
    WriteWholeFile(folder_.File("garbage.png"), "this is not a picture at all");
    WriteWholeFile(folder_.File("empty.gif"), "");
    // The content is a good picture, so the placeholder can come only from the "*" in the name.
    // "first.png:" works the same way, as the file without the colon does exist.
    WriteWholeFile(folder_.File("star*.png"), ReadWholeFile(folder_.File("first.png")));
    Load(GetParam());
    EXPECT_EQ(state_.ImageW, 500);
    EXPECT_EQ(state_.ImageH, 220);
    const PixelSnapshot pixels = ImagePixels(state_);
    // Pixel positions are worked out from the width, so the checks below make sense only if it is
    // right.
    ASSERT_EQ(pixels.Width(), 500);
    EXPECT_EQ(PixelAt(pixels, 499, 0), kOrange);
    // The point is the middle of that line: x is halfway from 0 to 60 and y halfway from 120 to
    // 80.
    EXPECT_EQ(PixelAt(pixels, 30, 100), kBlack);  // on the first stripe, (0, 120) to (60, 80)
    EXPECT_EQ(PixelAt(pixels, 200, 10), kOrange);
}

INSTANTIATE_TEST_SUITE_P(ImageLoading, NotAPicture,
                         ::testing::Values("missing.jpg", "folder", "star*.png", "garbage.png",
                                           "empty.gif", "", "first.png:"),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

// A progressive photo that cannot be decoded at its own size within its memory bound comes
// smaller; the layout and the status bar still go by the file's size, in gray too.
TEST_F(ImageLoadingTest, APhotoDecodedSmallerKeepsItsFileSize) {
    constexpr int kW = 6000;
    constexpr int kH = 4000;
    ASSERT_TRUE(WriteJpeg(folder_.File("big.jpg"), PhotoPixels(kW, kH), kW, kH,
                          {JpegColours::Colour, 2, 2, true}));
    state_.GrayScale = 1;
    Load("big.jpg");
    EXPECT_EQ(state_.ImageW, kW);
    EXPECT_EQ(state_.ImageH, kH);
    const PixelSnapshot pixels = ImagePixels(state_);
    EXPECT_LT(pixels.Width(), kW);
    // Compares the proportions without fractions. A bitmap of 3000 x 2000, for example, would give
    // 3000 * 4000 = 2000 * 6000 = 12,000,000.
    EXPECT_EQ(pixels.Width() * kH, pixels.Height() * kW);
    const std::uint32_t middle = PixelAt(pixels, pixels.Width() / 2, pixels.Height() / 2);
    // Equal red, green and blue mean gray, which shows that gray mode also reaches a picture
    // decoded at a smaller size.
    EXPECT_EQ(middle & 0xFF, (middle >> 8) & 0xFF);
    EXPECT_EQ(middle & 0xFF, (middle >> 16) & 0xFF);
}

// Orange has the unequal parts FF, A5 and 00, so turning it gray would change this pixel.
TEST_F(ImageLoadingTest, PlaceholderIsNeverGray) {
    state_.GrayScale = 1;
    Load("missing.jpg");
    EXPECT_EQ(PixelAt(ImagePixels(state_), 499, 0), kOrange);
}

TEST_F(ImageLoadingTest, GrayOnThenOffRestoresTheColours) {
    WritePicture("colours.png", 40, 30);
    Load("colours.png");
    const PixelSnapshot colour = ImagePixels(state_);
    // The switch alone is not expected to change the bitmap. Each setting is followed by a new
    // load, and the last one must give back the first snapshot word for word.
    state_.GrayScale = 1;
    Load("colours.png");
    const PixelSnapshot gray = ImagePixels(state_);
    for (std::size_t i = 0; i < gray.PixelCount(); ++i) {
        const std::uint32_t p = gray.Pixels()[i];
        ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
        ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF);
    }
    EXPECT_NE(gray.words, colour.words);
    state_.GrayScale = 0;
    Load("colours.png");
    EXPECT_EQ(ImagePixels(state_).words, colour.words);
}

TEST_F(ImageLoadingTest, BackslashesAndAnyCharactersNameFolders) {
    WritePicture("pics/Wasser ä ✓ (1).png", 50, 20);
    // The same file is loaded twice, first by a relative name with a backslash, then by its full
    // path with slashes.
    Load("pics\\Wasser ä ✓ (1).png");
    EXPECT_EQ(state_.ImageW, 50);
    Load(folder_.File("pics/Wasser ä ✓ (1).png"));
    EXPECT_EQ(state_.ImageH, 20);
}

TEST_F(ImageLoadingTest, NamesThatAreNotUtf8ShowTheirPicture) {
    // Saved under a plain name and renamed afterwards, so only loading has to cope with the odd
    // byte. E4 opens a three-byte sequence in UTF-8, and the "." after it cannot continue one.
    WritePicture("plain.png", 50, 20);
    // A Latin-1 name, as older cameras and archives write them.
    std::filesystem::rename(folder_.File("plain.png"), folder_.File("See-\xE4.png"));
    Load("See-\xE4.png");
    EXPECT_EQ(state_.ImageW, 50);
    EXPECT_EQ(state_.ImageH, 20);
}

// Here a file that cannot be used leaves the old picture and its 31 x 17 in place, where the main
// build would show the 500 x 220 placeholder.
TEST_F(ImageLoadingTest, CompactBuildReadsBitmapsOnlyAndKeepsThePictureOtherwise) {
    state_.build = &kLiteBuild;
    WritePicture("old.bmp", 31, 17);
    WritePicture("new.png", 64, 64);
    Load("old.bmp");
    EXPECT_EQ(state_.ImageW, 31);
    for (const char* other : {"new.png", "missing.bmp"}) {
        Load(other);
        EXPECT_EQ(state_.ImageW, 31) << other;
        EXPECT_EQ(state_.ImageH, 17) << other;
    }
}

// What the process writes to its standard error while the object lives.
class ErrorOutput {
  public:
    explicit ErrorOutput(const std::string& file) : file_(file) {
        // Text still buffered belongs to the old target and must go out before the switch.
        std::fflush(stderr);
        // A duplicate of descriptor 2 is kept so that it can be put back. Once dup2 has pointed 2
        // at the file, fd itself is no longer needed.
        saved_ = dup(2);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~ErrorOutput() { Restore(); }
    // A copy would hold the same saved descriptor and close it a second time.
    ErrorOutput(const ErrorOutput&) = delete;
    ErrorOutput& operator=(const ErrorOutput&) = delete;
    // Ends the diversion before reading, so buffered text is in the file. What is written after
    // this call goes to the old standard error again.
    std::string Text() {
        Restore();
        return ReadWholeFile(file_);
    }

  private:
    // Flushes while descriptor 2 still leads to the file, then switches back. Setting saved_ to -1
    // makes a second call do nothing, as when the destructor runs after Text().
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::string file_;
    int saved_ = -1;
};

struct Unreadable {
    const char* name;
    const char* file;
    // A std::string with an explicit length, because the PNG samples contain zero bytes at which a
    // C string would end.
    std::string bytes;
    const ViewerBuild* build;
    // The ending shared by the terminal line and the note on the display.
    const char* problem;
};

class UnreadablePicture : public ViewerTest, public ::testing::WithParamInterface<Unreadable> {};

// A file that is there but is no picture the build reads says so: one line on the terminal
// naming the file and why, and the same on the display, as its tooltip and as the description
// assistive technology reads. The next picture that loads takes the note away.
TEST_P(UnreadablePicture, SaysWhyOnTheTerminalAndOnTheDisplay) {
    const Unreadable& c = GetParam();
    WriteWholeFile(Folder().File(c.file), c.bytes);
    ASSERT_TRUE(WritePicture(Folder().File("good.bmp"), 40, 30));
    ErrorOutput errors(Folder().File("stderr.txt"));
    QString tip;
    QString description;
    QString tipAfter = "unset";
    Run(
        std::string(kNoTicks) + "FileName=" + c.file + "\n",
        [&](ViewerState& s) {
            QWidget* display = s.DisplayControl->widget;
            tip = display->toolTip();
            description =
                QAccessible::queryAccessibleInterface(display)->text(QAccessible::Description);
            s.FileName = "good.bmp";
            LoadBgImage(s);
            EXPECT_TRUE(AwaitPicture());
            tipAfter = display->toolTip();
        },
        *c.build);
    const std::string note = std::string("Could not read ") + c.file + ": " + c.problem;
    EXPECT_EQ(tip.toStdString(), note);
    EXPECT_EQ(description.toStdString(), note);
    EXPECT_EQ(tipAfter, "");
    EXPECT_EQ(errors.Text(),
              ProgramName() + ": could not read " + c.file + ": " + c.problem + "\n");
}

// The cut PNG has 16 bytes: the 8-byte signature, a 4-byte length and the name IHDR, but no
// dimensions. The last case adds the 13 bytes of header data, 29 in all. The compact build turns
// it down for its format and not for being cut off.
INSTANTIATE_TEST_SUITE_P(
    ImageLoading, UnreadablePicture,
    ::testing::Values(
        Unreadable{"Text", "notes.jpg", "this is not a picture at all", &kMainBuild,
                   "not a picture"},
        Unreadable{"CutOffPng", "cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
                   &kMainBuild, "the picture is cut off"},
        Unreadable{
            "PngInTheCompactBuild", "photo.png",
            std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 29),
            &kLiteBuild, "not a BMP picture"}),
    [](const ::testing::TestParamInfo<Unreadable>& param) {
        return std::string(param.param.name);
    });

// A missing file gives the placeholder and says nothing: the status bar names it.
TEST(UnreadablePictureNote, AMissingFileSaysNothing) {
    ViewerRun viewer;
    // Declared after the viewer and so destroyed first: standard error is back in place before the
    // viewer, whose folder holds the file, goes away.
    ErrorOutput errors(viewer.Folder().File("stderr.txt"));
    QString tip = "unset";
    viewer.Run(std::string(kNoTicks) + "FileName=missing.jpg\n",
               [&tip](ViewerState& s) { tip = s.DisplayControl->widget->toolTip(); });
    EXPECT_EQ(tip, "");
    EXPECT_EQ(errors.Text(), "");
}

TEST(NamePart, TakesTheTextAfterTheLastSeparator) {
    EXPECT_EQ(NamePart("images\\foot.jpg"), "foot.jpg");
    EXPECT_EQ(NamePart("/pics/12:30.jpg"), "12:30.jpg");  // ":" is part of a name here
    EXPECT_EQ(NamePart("c:foot.jpg"), "c:foot.jpg");
    EXPECT_EQ(NamePart("/a/b/c.png"), "c.png");
    EXPECT_EQ(NamePart("plain"), "plain");
    EXPECT_EQ(NamePart(""), "");
    // A slash followed by 300 letters, to show that a long name comes back uncut.
    std::string longName(301, 'a');
    longName[0] = '/';
    EXPECT_EQ(NamePart(longName), longName.substr(1));
    EXPECT_EQ(NamePart(std::string(kMaxPathBytes, 'a')), std::string(kMaxPathBytes, 'a'));
    // One byte over the limit gives an empty name, not a shortened one.
    EXPECT_EQ(NamePart(std::string(kMaxPathBytes + 1, 'a')), "");
}

}  // namespace
