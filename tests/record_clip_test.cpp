// Recording clips: what each kind of file holds when read back as a player reads it, frames
// the same as the viewer's display after the same ticks, every bad input refused with nothing
// left behind, and a recording stopped halfway that still plays. The programs run with no
// display at all.
#include "apps/record_clip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/picture_files.h"
#include "system/files.h"
#include "tests/support/child_process.h"
#include "tests/support/clip_reading.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temp_folder.h"
#include "tests/support/viewer_run.h"
#include "viewer/display_geometry.h"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Options as the command line gives them.
RecordRequest Request(const std::vector<std::string>& arguments) {
    // Goes through the program's own command line reader, so the tests also cover the path from
    // options to request. If the options are rejected, the test is marked as failed with the
    // reason and goes on with a default request.
    std::string problem;
    const std::optional<RecordRequest> request = ReadRecordCommandLine(arguments, true, problem);
    EXPECT_TRUE(request.has_value()) << problem;
    return request.value_or(RecordRequest{});
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted, because directory order is unspecified and two listings of the same folder must
    // compare equal.
    std::sort(names.begin(), names.end());
    return names;
}

// One kind of output. A numbered one writes a file per frame, so it has a frame count but no
// playing time of its own to check.
struct KindCase {
    const char* name;
    const char* file;
    bool numbered;
};

class RecordedKindTest : public ::testing::TestWithParam<KindCase> {
  protected:
    TempFolder folder_;
};

TEST_P(RecordedKindTest, HoldsEveryFrameAtItsSizeAndLength) {
    const KindCase& c = GetParam();
    const std::string picture = folder_.File("picture.png");
    ASSERT_TRUE(WritePicture(picture, 120, 80));
    const std::string out = folder_.File(c.file);
    // Two seconds at 10 frames a second make the 20 frames expected below. The drop falls in the
    // middle of the 96 x 64 clip, and with the rain it keeps the frames changing. The picture has
    // another size and shape than the clip, so the clip's size has to come from --size.
    const RecordRequest request = Request({"--record", out, "--size", "96x64", "--seconds", "2",
                                           "--fps", "10", "--rain", "--drop", "48,32", picture});
    ASSERT_EQ(RecordClip(request, kMainBuild, folder_.File("none.ini"), "plashwell"), 0);

    // WebP animations have a reader of their own here and different rules for counting frames, so
    // their checks end the test early.
    if (std::string(c.file).ends_with(".webp")) {
        const WebpAnimation animation = ReadWebpAnimation(out);
        EXPECT_EQ(animation.width, 96);
        EXPECT_EQ(animation.height, 64);
        // libwebp shows a frame longer rather than repeating it when nothing changed.
        EXPECT_GE(animation.frames, 1);
        EXPECT_LE(animation.frames, 20);
        EXPECT_NEAR(animation.milliseconds, 2000, 20);
        EXPECT_EQ(animation.loops, 0);  // for ever
        return;
    }
    const ReadBack back = ReadClipBack(out);
    EXPECT_TRUE(back.played);
    EXPECT_EQ(back.width, 96);
    EXPECT_EQ(back.height, 64);
    EXPECT_EQ(back.frames, 20);
    if (!c.numbered) {
        // The tolerance is slightly more than one frame, which lasts 0.1 s at this rate.
        EXPECT_NEAR(back.seconds, 2.0, 0.11);
    }
    if (std::string(c.file).ends_with(".gif")) {
        // A loop count of 0 in a GIF means that it repeats without end.
        EXPECT_EQ(GifLoopCount(out), 0);
    }
    if (c.numbered) {
        // Numbering starts at 1: the twentieth frame is 020, and a file 021 would mean one frame
        // too many.
        EXPECT_TRUE(fs::exists(folder_.File("frame-020.png")));
        EXPECT_FALSE(fs::exists(folder_.File("frame-021.png")));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RecordedKindTest,
                         ::testing::Values(KindCase{"Mp4", "clip.mp4", false},
                                           KindCase{"Webm", "clip.webm", false},
                                           KindCase{"Gif", "clip.gif", false},
                                           KindCase{"Webp", "clip.webp", false},
                                           KindCase{"PngSequence", "frame-%03d.png", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(RecordLetterbox, TheDisplayIsCentredInTheFrameBlackAround) {
    // A 4:3 picture in a 2:1 frame: the display about 133 x 100, from 34 on.
    TempFolder folder;
    ASSERT_TRUE(WritePicture(folder.File("pic.png"), 120, 90));
    const std::string out = folder.File("f-%02d.png");
    const RecordRequest request = Request({"--record", out, "--size", "200x100", "--seconds", "0.3",
                                           "--fps", "10", folder.File("pic.png")});
    ASSERT_EQ(RecordClip(request, kMainBuild, folder.File("none.ini"), "plashwell"), 0);
    const ReadBack back = ReadClipBack(out, 3);
    ASSERT_EQ(back.frames, 3);
    for (const std::vector<std::uint32_t>& pixels : back.kept) {
        int black = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                const bool inside = x >= 34 && x < 166;
                const bool outside = x < 33 || x >= 168;
                const std::uint32_t p = pixels[static_cast<std::size_t>(y) * 200 + x];
                if (outside) {
                    EXPECT_EQ(p, 0u) << x << "," << y;
                }
                black += inside && p == 0 ? 1 : 0;
            }
        }
        EXPECT_LT(black, 100);  // the picture fills its place
    }
}

// One build of the viewer together with the picture file used for both its display and its
// recording.
struct BuildCase {
    const char* name;
    const ViewerBuild* build;
    const char* picture;  // the sample photograph, in a format the build reads
};

// The viewer's display after each of its ticks, and the same ticks recorded.
class ClipMatchesViewerTest : public ::testing::TestWithParam<BuildCase> {
  protected:
    // Has to agree with the options in Record, where 1.2 seconds at 10 frames a second give 12
    // frames. The display size below must match the 400x300 written there in the same way.
    static constexpr int kTicks = 12;
    static constexpr int kDisplayW = 400;
    static constexpr int kDisplayH = 300;
    // Shared by the viewer and the recording. With different seeds the rain would fall in
    // different places and no frame could match.
    static constexpr std::uint32_t kSeed = 11;

    // Runs the viewer with rain and one drop; the display after each tick.
    std::vector<std::vector<std::uint32_t>> ViewerFrames() {
        const BuildCase& c = GetParam();
        // The 800 x 600 photograph, shown at half its size.
        picture_ = viewer_.Folder().File(c.picture);
        // The photograph is loaded and saved again under the row's file name. Viewer and recorder
        // then both read that one file, so a loss from saving it affects them alike.
        BitmapHandle photo = LoadPictureFile(ProgramFolder() + "/images/foot.jpg");
        EXPECT_TRUE(SavePictureFile(photo, picture_));
        DeleteBitmap(photo);
        std::vector<std::vector<std::uint32_t>> frames;
        const std::string ini = std::string("[All]\nInterval= 600000\nRain= 1\nDecay= 93\n") +
                                "FileName=" + picture_ + "\n";
        viewer_.Run(
            ini,
            [&frames](ViewerState& s) {
                // The client area is made taller than the display by s.TBH and kStatusAllowance.
                // The two assertions after the resize confirm that what is left is exactly the
                // size the clip will have, as the pixel comparison needs.
                SetClientAreaSize(s.MainDialog, kDisplayW, s.TBH + kDisplayH + kStatusAllowance);
                ResizeWindow(s);
                ASSERT_EQ(s.DisplayW, kDisplayW);
                ASSERT_EQ(s.DisplayH, kDisplayH);
                // Seeded right before the first drop and the ticks, so the random sequence starts
                // at the same point as in the recording.
                SeedRain(kSeed);
                // The same spot as the recording's --drop 100,80.
                Splash(s.Field, 100, 80, s.Params.RipRad, s.Params.Disturb);
                for (int tick = 0; tick < kTicks; ++tick) {
                    // The tick comes before the copy, so the first frame kept shows the water
                    // after one tick and not the untouched picture.
                    AnimationTick(s);
                    AttachSurface(s.MainDialog, kDisplayId, true);
                    const PixelSnapshot shown = GetBits();
                    // Copied into a vector of its own, because the next tick draws the display
                    // anew.
                    std::vector<std::uint32_t> pixels(shown.Pixels(),
                                                      shown.Pixels() + shown.PixelCount());
                    // Clears the top byte, which carries no colour: 0xFF102030 becomes 0x00102030.
                    // The comparison then depends on red, green and blue alone.
                    for (std::uint32_t& p : pixels) p &= 0x00FFFFFFu;
                    frames.push_back(std::move(pixels));
                }
            },
            *c.build);
        return frames;
    }

    // Needs ViewerFrames to have run first, as that sets picture_ and creates the file. There is
    // no --rain among the options; the recorder is given the viewer's ini path instead.
    void Record(const std::string& out) {
        const RecordRequest request =
            Request({"--record", out, "--size", "400x300", "--fps", "10", "--seconds", "1.2",
                     "--seed", std::to_string(kSeed), "--drop", "100,80", picture_});
        ASSERT_EQ(RecordClip(request, *GetParam().build, viewer_.IniPath(), "plashwell"), 0);
    }

    ViewerRun viewer_;
    std::string picture_;
};

TEST_P(ClipMatchesViewerTest, NumberedFramesAreTheDisplayBitForBit) {
    const auto shown = ViewerFrames();
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kTicks));
    const std::string out = viewer_.Folder().File("f-%02d.png");
    Record(out);
    const ReadBack back = ReadClipBack(out, kTicks);
    // Checked with an assertion before the loop, which indexes the kept frames by tick.
    ASSERT_EQ(back.frames, kTicks);
    for (int i = 0; i < kTicks; ++i) EXPECT_EQ(back.kept[i], shown[i]) << "frame " << i;
    // If the water stood still, identical frames would satisfy the loop above without proving
    // anything about the ticks.
    EXPECT_NE(shown.front(), shown.back());  // the water moved
}

TEST_P(ClipMatchesViewerTest, Mp4FramesAreCloseToTheDisplay) {
    const auto shown = ViewerFrames();
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kTicks));
    const std::string out = viewer_.Folder().File("clip.mp4");
    Record(out);
    // The first five frames are kept for comparison; the count still covers the whole clip.
    const ReadBack back = ReadClipBack(out, 5);
    ASSERT_EQ(back.frames, kTicks);
    // MP4 video is lossy, so closeness is measured instead of equality. For 8-bit colours, 40 dB
    // corresponds to a root-mean-square error of about 2.55 levels out of 255.
    for (int i = 0; i < 5; ++i) EXPECT_GE(Psnr(shown[i], back.kept[i]), 40.0) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Builds, ClipMatchesViewerTest,
                         ::testing::Values(BuildCase{"Main", &kMainBuild, "foot.jpg"},
                                           BuildCase{"Compact", &kLiteBuild, "foot-photo.bmp"}),
                         [](const auto& param) { return std::string(param.param.name); });

// One command line that must be refused. In the rows below, exit code 1 goes with requests that
// are understood but cannot be carried out, and 2 with options that cannot be understood.
struct BadCase {
    const char* name;
    std::vector<std::string> arguments;  // "@" stands for the folder, "PIC" for a picture
    int exitCode;
    const char* says;
};

class BadInputTest : public ::testing::TestWithParam<BadCase> {
  protected:
    TempFolder folder_;
};

TEST_P(BadInputTest, IsRefusedInOneLineLeavingNothing) {
    const BadCase& c = GetParam();
    ASSERT_TRUE(WritePicture(folder_.File("pic.png"), 64, 48));
    WriteWholeFile(folder_.File("text.jpg"), "not a picture");
    WriteWholeFile(folder_.File("there.mp4"), "old clip");
    // Listed after the sample files are written, so an equal listing at the end means nothing was
    // added or removed.
    const std::vector<std::string> before = FilesIn(folder_.Path());
    std::vector<std::string> arguments;
    for (std::string argument : c.arguments) {
        if (argument == "PIC") argument = folder_.File("pic.png");
        // "@/clip.avi" turns into the folder's path followed by "/clip.avi"; substr(1) drops the
        // sign and keeps the slash.
        if (argument.starts_with("@/")) argument = folder_.Path() + argument.substr(1);
        arguments.push_back(argument);
    }
    const ChildResult result =
        RunChild(ProgramFolder() + "/plashwell", arguments, NoDisplay(folder_.Path()));
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.starts_with("plashwell: ")) << result.err;
    // A refused request must be explained in exactly one line. For code 2 the number of lines is
    // left open.
    if (c.exitCode == 1) {
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    }
    EXPECT_EQ(FilesIn(folder_.Path()), before);
    // The listing compares names, so an overwritten clip would go unnoticed there; its content is
    // checked separately.
    EXPECT_EQ(ReadWholeFile(folder_.File("there.mp4")), "old clip");
}

// The two rows on even sizes cover one side each: an odd width for MP4 and an odd height for WebM.
// ExistingFile expects the message to name --force, the option that permits overwriting.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInputTest,
    ::testing::Values(
        BadCase{"UnknownExtension", {"--record", "@/clip.avi", "PIC"}, 1, "unknown kind"},
        BadCase{"NoExtension", {"--record", "@/clip", "PIC"}, 1, "unknown kind"},
        BadCase{"MissingFolder", {"--record", "@/gone/clip.mp4", "PIC"}, 1, "no folder"},
        BadCase{"ExistingFile", {"--record", "@/there.mp4", "PIC"}, 1, "--force"},
        BadCase{"PngWithoutPattern", {"--record", "@/f.png", "PIC"}, 1, "%d"},
        BadCase{"TooSmall", {"--record", "@/c.gif", "--size", "15x100", "PIC"}, 1, "outside"},
        BadCase{"TooWide", {"--record", "@/c.gif", "--size", "7681x100", "PIC"}, 1, "outside"},
        BadCase{"TooTall", {"--record", "@/c.gif", "--size", "100x4321", "PIC"}, 1, "outside"},
        BadCase{"OddForMp4", {"--record", "@/c.mp4", "--size", "101x100", "PIC"}, 1, "even"},
        BadCase{"OddForWebm", {"--record", "@/c.webm", "--size", "100x99", "PIC"}, 1, "even"},
        BadCase{"UnreadablePicture", {"--record", "@/c.gif", "@/text.jpg"}, 1, "cannot read"},
        BadCase{"MissingPicture", {"--record", "@/c.gif", "@/nothing.png"}, 1, "cannot read"},
        BadCase{"NoFileName", {"--record"}, 2, "needs a value"},
        BadCase{"SizeNotWxH", {"--record", "@/c.gif", "--size", "big", "PIC"}, 2, "size WxH"},
        BadCase{"ZeroFps", {"--record", "@/c.gif", "--fps", "0", "PIC"}, 2, "frame rate"},
        BadCase{"NegativeSeconds", {"--record", "@/c.gif", "--seconds", "-1", "PIC"}, 2, "length"},
        BadCase{"UnknownOption", {"--record", "@/c.gif", "--loud", "PIC"}, 2, "unknown option"},
        BadCase{"TwoPictures", {"--record", "@/c.gif", "PIC", "PIC"}, 2, "one picture"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RecordSettingsSize, AHugeStoredWindowIsRefusedBeforeAnyFrameIsMade) {
    // A copy of the program reads the settings beside it; within 4 GB of address space (the
    // decoder, which sets its own, may go beyond) a frame of the stored 99999 x 99999 window
    // could not even be made.
    if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit";
    TempFolder folder;
    for (const char* program : {"plashwell", "plash-decoder"}) {
        if (fs::exists(ProgramFolder() + "/" + program))
            fs::copy_file(ProgramFolder() + "/" + program, folder.File(program));
    }
    WriteWholeFile(folder.File("plashwell.ini"), "[All]\r\nWidth= 99999\r\nHeight= 99999\r\n");
    ASSERT_TRUE(WritePicture(folder.File("pic.png"), 64, 48));
    const std::vector<std::string> before = FilesIn(folder.Path());
    std::vector<std::string> arguments = {
        folder.File("plashwell"), "--record", folder.File("c.mp4"), "--seconds", "0.2",
        folder.File("pic.png")};
    // A sanitizer's shadow memory needs more address space than the limit leaves.
    if (MemoryFiguresAreReal())
        arguments.insert(arguments.begin(),
                         {"--as=" + std::to_string(std::int64_t{4} << 30) + ":unlimited", "--"});
    const std::string program = MemoryFiguresAreReal() ? "/usr/bin/prlimit" : arguments.front();
    if (!MemoryFiguresAreReal()) arguments.erase(arguments.begin());
    const ChildResult result = RunChild(program, arguments, NoDisplay(folder.Path()));
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("is outside 16x16 to 7680x4320"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--size"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(FilesIn(folder.Path()), before);
}

struct GifRateCase {
    const char* name;
    int fps;
    int leastFrames;  // a second's worth, at the most a GIF shows or the clip's own rate
};

class GifRateTest : public ::testing::TestWithParam<GifRateCase> {
  protected:
    TempFolder folder_;
};

// A GIF counts its frames' delays in hundredths of a second, and a delay of one is played (by
// FFmpeg's reader as by browsers) as ten: frames are taken where they land two or more apart.
TEST_P(GifRateTest, LastsAsLongAsAskedWithNoFrameUnderTwoHundredths) {
    const GifRateCase& c = GetParam();
    ASSERT_TRUE(WritePicture(folder_.File("pic.png"), 64, 48));
    const std::string out = folder_.File("g.gif");
    const ChildResult result = RunChild(ProgramFolder() + "/plashwell",
                                        {"--record", out, "--fps", std::to_string(c.fps),
                                         "--seconds", "2", "--rain", folder_.File("pic.png")},
                                        NoDisplay(folder_.Path()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const ReadBack back = ReadClipBack(out);
    EXPECT_TRUE(back.played);
    EXPECT_NEAR(back.seconds, 2.0, 0.005);
    EXPECT_GE(back.frames, 2 * c.leastFrames);
    EXPECT_LE(back.frames, 2 * std::min(c.fps, 50));
    EXPECT_EQ(result.err.find("shows at most 50 frames a second") != std::string::npos, c.fps > 50)
        << result.err;
}

INSTANTIATE_TEST_SUITE_P(Rates, GifRateTest,
                         ::testing::Values(GifRateCase{"Fps25", 25, 25},
                                           GifRateCase{"Fps50", 50, 50},
                                           GifRateCase{"Fps60", 60, 40},
                                           GifRateCase{"Fps101", 101, 50},
                                           GifRateCase{"Fps120", 120, 50}),
                         [](const auto& param) { return std::string(param.param.name); });

// With no picture named and the stored one not to be shown, the clip shows the bundled
// default picture, found beside the program from whatever folder it was started, and says so;
// with that gone too, nothing is written. The program is a copy with its decoder and its own
// settings file beside it; it is started from another folder.
struct FallbackCase {
    const char* name;
    const char* storedPicture;  // FileName in the settings; nullptr: no settings file
    bool bundled;               // the bundled pictures lie beside the program
    int exitCode;
    const char* says;
};

class RecordFallbackTest : public ::testing::TestWithParam<FallbackCase> {
  protected:
    TempFolder folder_;
};

TEST_P(RecordFallbackTest, TakesTheBundledPictureWhereTheViewerShowsItsPlaceholder) {
    const FallbackCase& c = GetParam();
    const std::string bin = folder_.File("bin");
    fs::create_directories(bin);
    fs::create_directories(folder_.File("elsewhere"));
    for (const char* program : {"plashwell", "plash-decoder"})
        fs::copy_file(ProgramFolder() + "/" + program, bin + "/" + program);
    if (c.bundled)
        fs::copy(ProgramFolder() + "/images", bin + "/images", fs::copy_options::recursive);
    WriteWholeFile(folder_.File("text.jpg"), "not a picture");
    if (c.storedPicture != nullptr) {
        std::string stored = c.storedPicture;
        if (stored.starts_with("@/")) stored = folder_.Path() + stored.substr(1);
        WriteWholeFile(bin + "/plashwell.ini", "[All]\r\nFileName=" + stored + "\r\n");
    }
    const std::string out = folder_.File("elsewhere/clip.gif");
    const ChildResult result =
        RunChild(bin + "/plashwell", {"--record", out, "--size", "64x48", "--seconds", "0.2"},
                 NoDisplay(folder_.File("elsewhere")));
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    const std::string bundled = bin + "/images/foot.jpg";
    if (c.exitCode == 0) {
        EXPECT_NE(result.err.find("; recording the bundled picture '" + bundled + "'\n"),
                  std::string::npos)
            << result.err;
        EXPECT_GT(fs::file_size(out), 0u);
    } else {
        EXPECT_NE(result.err.find("nor the bundled '" + bundled + "'"), std::string::npos)
            << result.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stored, RecordFallbackTest,
    ::testing::Values(FallbackCase{"NoSettings", nullptr, true, 0,
                                   "the stored picture 'images\\foot.jpg' is missing"},
                      FallbackCase{"StoredPictureGone", "@/gone.png", true, 0,
                                   "gone.png' is missing"},
                      FallbackCase{"StoredPictureUnreadable", "@/text.jpg", true, 0,
                                   "text.jpg' cannot be read (not a picture)"},
                      FallbackCase{"NoBundledPictureEither", nullptr, false, 1,
                                   "cannot read the picture 'images\\foot.jpg'"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RecordPermission, AFolderWithoutWritePermissionIsRefused) {
    // Root writes everywhere: it tries as nobody instead.
    const bool root = ::geteuid() == 0;
    if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root, and no setpriv";
    TempFolder folder;
    // Other users need to enter the folder and read the picture, because under root the program
    // runs as a different user.
    fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    const std::string locked = folder.File("locked");
    fs::create_directory(locked);
    ASSERT_TRUE(WritePicture(folder.File("pic.png"), 64, 48));
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    // The program's path comes first because setpriv takes the command to run after its own
    // options. The branches below either put those options in front or remove the path again, as
    // RunChild receives the program separately.
    std::vector<std::string> arguments = {ProgramFolder() + "/plashwell", "--record",
                                          locked + "/c.mp4", folder.File("pic.png")};
    std::string program = arguments.front();
    if (root) {
        program = "/usr/bin/setpriv";
        arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
    } else {
        arguments.erase(arguments.begin());
    }
    const ChildResult result = RunChild(program, arguments, NoDisplay(folder.Path()));
    // Write permission is given back so that a clip wrongly left inside can be deleted with the
    // folder.
    fs::permissions(locked, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("cannot write in the folder"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_empty(locked));
}

TEST(RecordStop, SigintHalfwayLeavesAPlayableClipOfTheFramesDone) {
    TempFolder folder;
    ASSERT_TRUE(WritePicture(folder.File("pic.png"), 640, 360));
    const std::string out = folder.File("long.mp4");
    const std::string err = folder.File("err.txt");
    const std::string program = ProgramFolder() + "/plashwell";
    const std::vector<std::string> arguments = {program,  "--record", out,
                                                "--size", "1280x720", "--seconds",
                                                "600",    "--rain",   folder.File("pic.png")};
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("QT_QPA_PLATFORM="))
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Halfway: the clip has begun and frames are going into it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline &&
           !WritesInto(pid, folder.Path(), {folder.File("pic.png"), err}))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string said = ReadWholeFile(err);
    EXPECT_NE(said.find("Stopped"), std::string::npos) << said;

    const ReadBack back = ReadClipBack(out);
    EXPECT_TRUE(back.played);
    EXPECT_GT(back.frames, 0);
    EXPECT_LT(back.frames, 15000);
    EXPECT_NE(said.find("first " + std::to_string(back.frames) + " of 15000"), std::string::npos)
        << said;
    EXPECT_NEAR(back.seconds, back.frames / 25.0, 0.05);
}

}  // namespace
