// Recording the display from the viewer: Ctrl+Shift+R starts and stops a clip in the videos
// folder, the caption tells while it runs, every tick's frame lands in the clip, and the status
// bar names the clip for a while; the name follows the desktop's conventions.
#include "viewer/display_recording.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "platform/accelerators.h"
#include "platform/controls.h"
#include "platform/qt/qt_window.h"
#include "tests/support/clip_reading.h"
#include "tests/support/viewer_run.h"
#include "viewer/display_geometry.h"
#include "viewer/image_loading.h"
#include "viewer/status_note.h"

namespace fs = std::filesystem;

namespace {

// Frames the status bar's note says were skipped: "name (3 of 9 frames skipped: ...)".
int SkippedIn(const std::string& note) {
    std::smatch match;
    if (!std::regex_search(note, match, std::regex("\\(([0-9]+) of ([0-9]+) frames skipped")))
        return 0;
    return std::stoi(match[1]);
}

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
        const std::string note = GetStatusNote(s.StatusBar);
        EXPECT_TRUE(note.starts_with("  " + clips.front().filename().string())) << note;
        skipped = SkippedIn(note);
        // The whole name shows, over the bar, and the whole path is its tooltip and what
        // assistive technology reads as its description.
        const QLabel* shown = nullptr;
        for (const QLabel* label : s.StatusBar->widget->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().toStdString() == note) shown = label;
        }
        ASSERT_NE(shown, nullptr);
        const QString name = QString::fromStdString("  " + clips.front().filename().string());
        EXPECT_LE(shown->fontMetrics().horizontalAdvance(name), shown->contentsRect().width());
        EXPECT_EQ(shown->toolTip().toStdString(), clips.front().string());
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(const_cast<QLabel*>(shown));
        EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(), clips.front().string());
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), note);
        // The note's timer takes it away: the picture's name shows again beneath.
        EXPECT_TRUE(WaitUntil([&] { return GetStatusNote(s.StatusBar).empty(); }, kNoteMs + 5000));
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
