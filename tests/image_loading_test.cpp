// Loading the picture file into the image bitmap: formats, the placeholder for anything that
// is not a decodable file, gray mode, and this platform's path forms.
#include "viewer/image_loading.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/picture_files.h"
#include "system/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::uint32_t kOrange = 0x00FFA500;  // as a snapshot pixel reads: 0x00RRGGBB
constexpr std::uint32_t kBlack = 0x00000000;

PixelSnapshot ImagePixels(const ViewerState& state) {
    AttachSurface(state.ImageBitmap);
    return GetBits();
}

std::uint32_t PixelAt(const PixelSnapshot& snap, int x, int y) {
    return snap.Pixels()[y * snap.Width() + x] & 0x00FFFFFF;
}

class ImageLoadingTest : public ::testing::Test {
  protected:
    ImageLoadingTest() { state_.build = &kMainBuild; }
    ~ImageLoadingTest() override { DeleteBitmap(state_.ImageBitmap); }

    // A colourful picture of the given size written to the file.
    void WritePicture(const std::string& name, int w, int h) {
        std::filesystem::create_directories(
            std::filesystem::path(folder_.File(name)).parent_path());
        BitmapHandle bitmap = NewBitmap(w, h);
        AttachSurface(bitmap);
        SetColors(0x000000FF, 0x0000FF00);
        ClearSurface(kColorDefault, 5);
        DrawBox(w / 4, h / 4, w / 2, h / 2, 0, 0x00FF0000, 0x00FF0000, 0);
        ASSERT_TRUE(SavePictureFile(bitmap, folder_.File(name)));
        DeleteBitmap(bitmap);
    }

    void Load(const std::string& fileName) {
        state_.FileName = fileName;
        LoadBgImage(state_);
    }

    TempFolder folder_;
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
    EXPECT_EQ(pixels.Width(), c.w);
    EXPECT_EQ(pixels.Height(), c.h);
}

INSTANTIATE_TEST_SUITE_P(ImageLoading, PictureFormats,
                         ::testing::Values(FormatCase{"photo.jpg", 640, 480},
                                           FormatCase{"drawing.png", 123, 45},
                                           FormatCase{"old.bmp", 31, 17}),
                         [](const auto& param) { return "Format" + std::to_string(param.index); });

// The pictures shipped beside the program, GIF among them (which Qt reads but cannot write).
TEST_F(ImageLoadingTest, ShippedSamplesDecode) {
    const std::string images = ProgramFolder() + "/images/";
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
    WritePicture("first.png", 640, 480);
    Load("first.png");  // a previous picture, whose size must not linger
    std::filesystem::create_directory(folder_.File("folder"));
    WriteWholeFile(folder_.File("garbage.png"), "this is not a picture at all");
    WriteWholeFile(folder_.File("empty.gif"), "");
    WriteWholeFile(folder_.File("star*.png"), ReadWholeFile(folder_.File("first.png")));
    Load(GetParam());
    EXPECT_EQ(state_.ImageW, 500);
    EXPECT_EQ(state_.ImageH, 220);
    const PixelSnapshot pixels = ImagePixels(state_);
    ASSERT_EQ(pixels.Width(), 500);
    EXPECT_EQ(PixelAt(pixels, 499, 0), kOrange);
    EXPECT_EQ(PixelAt(pixels, 30, 100), kBlack);  // on the first stripe, (0, 120) to (60, 80)
    EXPECT_EQ(PixelAt(pixels, 200, 10), kOrange);
}

INSTANTIATE_TEST_SUITE_P(ImageLoading, NotAPicture,
                         ::testing::Values("missing.jpg", "folder", "star*.png", "garbage.png",
                                           "empty.gif", "", "first.png:"),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST_F(ImageLoadingTest, PlaceholderIsNeverGray) {
    state_.GrayScale = 1;
    Load("missing.jpg");
    EXPECT_EQ(PixelAt(ImagePixels(state_), 499, 0), kOrange);
}

TEST_F(ImageLoadingTest, GrayOnThenOffRestoresTheColours) {
    WritePicture("colours.png", 40, 30);
    Load("colours.png");
    const PixelSnapshot colour = ImagePixels(state_);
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
    Load("pics\\Wasser ä ✓ (1).png");
    EXPECT_EQ(state_.ImageW, 50);
    Load(folder_.File("pics/Wasser ä ✓ (1).png"));
    EXPECT_EQ(state_.ImageH, 20);
}

TEST_F(ImageLoadingTest, NamesThatAreNotUtf8ShowTheirPicture) {
    WritePicture("plain.png", 50, 20);
    // A Latin-1 name, as older cameras and archives write them.
    std::filesystem::rename(folder_.File("plain.png"), folder_.File("See-\xE4.png"));
    Load("See-\xE4.png");
    EXPECT_EQ(state_.ImageW, 50);
    EXPECT_EQ(state_.ImageH, 20);
}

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

TEST(NamePart, TakesTheTextAfterTheLastSeparator) {
    EXPECT_EQ(NamePart("images\\foot.jpg"), "foot.jpg");
    EXPECT_EQ(NamePart("/pics/12:30.jpg"), "12:30.jpg");  // ":" is part of a name here
    EXPECT_EQ(NamePart("c:foot.jpg"), "c:foot.jpg");
    EXPECT_EQ(NamePart("/a/b/c.png"), "c.png");
    EXPECT_EQ(NamePart("plain"), "plain");
    EXPECT_EQ(NamePart(""), "");
    std::string longName(301, 'a');
    longName[0] = '/';
    EXPECT_EQ(NamePart(longName), longName.substr(1));
    EXPECT_EQ(NamePart(std::string(kMaxPathBytes, 'a')), std::string(kMaxPathBytes, 'a'));
    EXPECT_EQ(NamePart(std::string(kMaxPathBytes + 1, 'a')), "");
}

}  // namespace
