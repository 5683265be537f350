// Recording the display from the viewer: Ctrl+Shift+R starts and stops a clip in the videos
// folder, the caption tells while it runs, every tick's frame lands in the clip, and the status
// bar names the clip for a while; the folder and the name follow the desktop's conventions.
#include "viewer/display_recording.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "platform/accelerators.h"
#include "platform/controls.h"
#include "system/videos_folder.h"
#include "tests/support/clip_reading.h"
#include "tests/support/viewer_run.h"
#include "viewer/display_geometry.h"
#include "viewer/image_loading.h"

namespace fs = std::filesystem;

namespace {

// Frames the status bar's note says were skipped: "name (3 of 9 frames skipped: ...)".
int SkippedIn(const std::string& note) {
    std::smatch match;
    if (!std::regex_search(note, match, std::regex("\\(([0-9]+) of ([0-9]+) frames skipped")))
        return 0;
    return std::stoi(match[1]);
}

struct FolderCase {
    const char* name;
    const char* environment;
    const char* userDirs;
    const char* expected;  // "~" stands for the home folder
};

class VideosFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(VideosFolderTest, FollowsTheUserDirsConventions) {
    const FolderCase& c = GetParam();
    std::string expected = c.expected;
    if (expected.starts_with("~")) expected = "/home/ann" + expected.substr(1);
    EXPECT_EQ(VideosFolderFrom("/home/ann", c.environment, c.userDirs), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideosFolderTest,
    ::testing::Values(
        FolderCase{"Nothing", "", "", "~/Videos"},
        FolderCase{"Environment", "/srv/clips", "XDG_VIDEOS_DIR=\"$HOME/Films\"\n", "/srv/clips"},
        FolderCase{"UserDirsWithHome", "", "# comment\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n",
                   "~/Filme"},
        FolderCase{"UserDirsAbsolute", "", "XDG_VIDEOS_DIR=\"/data/video/\"\n", "/data/video"},
        FolderCase{"LastLineCounts", "", "XDG_VIDEOS_DIR=\"/a\"\nXDG_VIDEOS_DIR=\"/b\"\n", "/b"},
        FolderCase{"HomeItselfMeansNone", "", "XDG_VIDEOS_DIR=\"$HOME/\"\n", "~/Videos"},
        FolderCase{"RelativeIsIgnored", "clips", "XDG_VIDEOS_DIR=\"Films\"\n", "~/Videos"},
        FolderCase{"OtherKeysAreNotTaken", "", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "~/Videos"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ClipNameTest, IsTheProgramAndTheLocalTimeWithTheFormatsExtension) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    EXPECT_EQ(ClipName(t, RecordFormatOf("webm")), "plashwell-20261205-090703.webm");
    EXPECT_EQ(ClipName(t, RecordFormatOf(".MP4")), "plashwell-20261205-090703.mp4");
    EXPECT_EQ(ClipName(t, RecordFormatOf("png")), "plashwell-20261205-090703-%04d.png");
    EXPECT_EQ(ClipName(t, RecordFormatOf("")), "plashwell-20261205-090703.webm");
    EXPECT_EQ(ClipName(t, RecordFormatOf("avi")), "plashwell-20261205-090703.webm");
}

// The viewer's videos folder points into the test's own folder.
class DisplayRecordingTest : public ViewerTest {
  protected:
    void SetUp() override {
        videos_ = Folder().File("home/My Videos");
        ::setenv("XDG_VIDEOS_DIR", videos_.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_VIDEOS_DIR"); }

    std::vector<fs::path> Clips() const {
        std::vector<fs::path> clips;
        if (!fs::is_directory(videos_)) return clips;
        for (const auto& entry : fs::directory_iterator(videos_)) clips.push_back(entry.path());
        return clips;
    }

    std::string videos_;
};

TEST_F(DisplayRecordingTest, CtrlShiftRRecordsEveryTickIntoTheVideosFolder) {
    constexpr int kTicks = 9;
    int displayW = 0;
    int displayH = 0;
    std::string caption;
    int skipped = 0;
    Run(std::string(kNoTicks) + "RecordFormat=mp4\n", [&](ViewerState& s) {
        caption = GetWindowText(s.MainDialog);
        Activate(s.MainDialog);
        InjectKey(s.MainDialog, 'R', FCONTROL | FSHIFT);
        ASSERT_TRUE(IsRecording(s));
        EXPECT_EQ(s.RainOn, 0);  // Ctrl+R's command is another
        EXPECT_EQ(GetWindowText(s.MainDialog), caption + " - recording");
        Splash(s.Field, 40, 40, s.Params.RipRad, s.Params.Disturb);
        // Ticks a few milliseconds apart, as the shortest Interval gives them: the frames are
        // stamped with the time they were shown.
        for (int tick = 0; tick < kTicks; ++tick) {
            AnimationTick(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        displayW = s.DisplayW;
        displayH = s.DisplayH;
        InjectKey(s.MainDialog, 'R', FCONTROL | FSHIFT);
        EXPECT_FALSE(IsRecording(s));
        EXPECT_EQ(GetWindowText(s.MainDialog), caption);

        const std::vector<fs::path> clips = Clips();
        ASSERT_EQ(clips.size(), 1u);
        // Ticks faster than the encoder: what it had no room for is counted, never hidden.
        const std::string note = GetStatusText(s.StatusBar, 3);
        EXPECT_TRUE(note.starts_with("  " + clips.front().filename().string())) << note;
        skipped = SkippedIn(note);
        // The note's timer brings the picture's name back.
        EXPECT_TRUE(WaitUntil([&] { return GetStatusText(s.StatusBar, 3) != note; },
                              kRecordingNoteMs + 5000));
        EXPECT_EQ(GetStatusText(s.StatusBar, 3), "  " + NamePart(s.FileName));
    });
    const std::vector<fs::path> clips = Clips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_TRUE(std::regex_match(clips.front().filename().string(),
                                 std::regex("plashwell-[0-9]{8}-[0-9]{6}\\.mp4")));
    const ReadBack back = ReadClipBack(clips.front().string());
    EXPECT_TRUE(back.played);
    EXPECT_EQ(back.frames + skipped, kTicks);
    EXPECT_GT(back.frames, 0);
    EXPECT_EQ(back.width, displayW & ~1);
    EXPECT_EQ(back.height, displayH & ~1);
}

TEST_F(DisplayRecordingTest, ClosingTheViewerFinishesTheClip) {
    Run(kNoTicks, [](ViewerState& s) {
        ToggleRecording(s);
        ASSERT_TRUE(IsRecording(s));
        AnimationTick(s);
    });
    const std::vector<fs::path> clips = Clips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips.front().extension(), ".webm");
    const ReadBack back = ReadClipBack(clips.front().string());
    EXPECT_TRUE(back.played);
    EXPECT_EQ(back.frames, 1);
}

TEST_F(DisplayRecordingTest, AResizedDisplayEndsTheClipAtItsOldSize) {
    Run(kNoTicks, [this](ViewerState& s) {
        ToggleRecording(s);
        AnimationTick(s);
        SetClientAreaSize(s.MainDialog, 300, s.TBH + 150 + 25);
        ResizeWindow(s);
        AnimationTick(s);
        EXPECT_FALSE(IsRecording(s));
        ASSERT_EQ(Clips().size(), 1u);
        EXPECT_EQ(ReadClipBack(Clips().front().string()).frames, 1);
    });
}

}  // namespace
