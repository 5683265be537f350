// Recording the display from the viewer: Ctrl+Shift+R starts and stops a clip in the videos
// folder, the caption tells while it runs, every tick's frame lands in the clip, and the status
// bar names the clip for a while; the name follows the desktop's conventions.
#include "viewer/display_recording.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QAccessible>
#include <QLabel>
#include <cstdlib>
#include <filesystem>

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <thread>

#include "platform/accelerators.h"
#include "platform/controls.h"
#include "platform/qt/qt_window.h"
#include "system/clock.h"
#include "tests/support/clip_reading.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temp_folder.h"
#include "tests/support/viewer_run.h"
#include "viewer/display_geometry.h"
#include "viewer/image_loading.h"
#include "viewer/status_note.h"

namespace fs = std::filesystem;

namespace {

// Frames the status bar's note says were skipped: "name (3 of 9 frames skipped: ...)".
int SkippedIn(const std::string& note) {
    // A note without the skipped part counts as 0, so a clip that kept every frame needs no
    // special case. From "3 of 9 frames skipped" the first number, 3, is taken.
    std::smatch match;
    if (!std::regex_search(note, match, std::regex("\\(([0-9]+) of ([0-9]+) frames skipped")))
        return 0;
    return std::stoi(match[1]);
}

TEST(ClipNameTest, IsTheProgramAndTheLocalTimeWithTheFormatsExtension) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so month 11 is December and appears as 12
    // in the name. The single digits of day, hour, minute and second check the padding with zeros.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    EXPECT_EQ(ClipName(t, RecordFormatOf("webm")), "plashwell-20261205-090703.webm");
    EXPECT_EQ(ClipName(t, RecordFormatOf(".MP4")), "plashwell-20261205-090703.mp4");
    // A png recording is one file per frame, so its name carries a number pattern. Case and a
    // leading dot do not matter in the format, and an empty or unknown one falls back to webm.
    EXPECT_EQ(ClipName(t, RecordFormatOf("png")), "plashwell-20261205-090703-%04d.png");
    EXPECT_EQ(ClipName(t, RecordFormatOf("")), "plashwell-20261205-090703.webm");
    EXPECT_EQ(ClipName(t, RecordFormatOf("avi")), "plashwell-20261205-090703.webm");
}

// The viewer's videos folder points into the test's own folder.
class DisplayRecordingTest : public ViewerTest {
  protected:
    void SetUp() override {
        // The folder is only named here, not created, so a clip can appear only if the recording
        // makes the folder itself. The space in the name is deliberate.
        videos_ = Folder().File("home/My Videos");
        ::setenv("XDG_VIDEOS_DIR", videos_.c_str(), 1);
    }
    // The variable belongs to the whole process and would otherwise send later tests to this
    // test's folder.
    void TearDown() override { ::unsetenv("XDG_VIDEOS_DIR"); }

    std::vector<fs::path> Clips() const {
        std::vector<fs::path> clips;
        // Before the first recording there may be no folder, and directory_iterator throws on a
        // missing one.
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
        // The script never stops the recording. Closing the viewer at the end of Run has to do it,
        // and a clip left unfinished would not play back below.
        ToggleRecording(s);
        ASSERT_TRUE(IsRecording(s));
        AnimationTick(s);
    });
    const std::vector<fs::path> clips = Clips();
    ASSERT_EQ(clips.size(), 1u);
    // No RecordFormat is set in this run, so the extension is that of the default format.
    EXPECT_EQ(clips.front().extension(), ".webm");
    const ReadBack back = ReadClipBack(clips.front().string());
    EXPECT_TRUE(back.played);
    EXPECT_EQ(back.frames, 1);
}

TEST_F(DisplayRecordingTest, AResizedDisplayEndsTheClipAtItsOldSize) {
    Run(kNoTicks, [this](ViewerState& s) {
        ToggleRecording(s);
        AnimationTick(s);
        // The client height is the panel's TBH, 150 for the picture and the 25 that the layout
        // keeps free below it.
        SetClientAreaSize(s.MainDialog, 300, s.TBH + 150 + 25);
        ResizeWindow(s);
        // This tick meets a display of another size than the clip began with. It ends the
        // recording and its own frame is left out, so the clip holds just the one frame from
        // before the resize.
        AnimationTick(s);
        EXPECT_FALSE(IsRecording(s));
        ASSERT_EQ(Clips().size(), 1u);
        EXPECT_EQ(ReadClipBack(Clips().front().string()).frames, 1);
    });
}

TEST_F(DisplayRecordingTest, AClipOfANameTakenAlreadyGetsTheNextFreeOne) {
    // Clips of this second and the next few are there already, from another viewer.
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> there;
    fs::create_directories(videos_);
    for (int second = 0; second < 10; ++second) {
        const std::time_t at = now + second;
        std::tm local{};
        localtime_r(&at, &local);
        there.push_back(videos_ + "/" + ClipName(local, RecordFormatOf("mp4")));
        WriteWholeFile(there.back(), "another viewer's clip");
    }
    std::string note;
    Run(std::string(kNoTicks) + "RecordFormat=mp4\n", [&](ViewerState& s) {
        ToggleRecording(s);
        AnimationTick(s);
        ToggleRecording(s);
        note = GetStatusNote(s.StatusBar);
    });
    for (const std::string& clip : there)
        EXPECT_TRUE(ReadWholeFile(clip) == "another viewer's clip") << clip;
    const std::vector<fs::path> clips = Clips();
    ASSERT_EQ(clips.size(), there.size() + 1);
    std::vector<fs::path> made;
    for (const fs::path& clip : clips) {
        if (std::find(there.begin(), there.end(), clip.string()) == there.end())
            made.push_back(clip);
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(std::regex_match(made.front().filename().string(),
                                 std::regex("plashwell-[0-9]{8}-[0-9]{6}-2\\.mp4")));
    EXPECT_EQ(note, "  " + made.front().filename().string());
    EXPECT_TRUE(ReadClipBack(made.front().string()).played);
}

struct PaceCase {
    const char* name;
    const char* format;
};

class RecordingPaceTest : public DisplayRecordingTest,
                          public ::testing::WithParamInterface<PaceCase> {};

// At the shortest Interval the ticks come as fast as the machine shows them; the clip lasts as
// long as the recording did all the same, and a GIF (whose frames last two hundredths at
// least) says how many it left out.
TEST_P(RecordingPaceTest, TheClipLastsAsLongAsTheRecording) {
    const PaceCase& c = GetParam();
    double recorded = 0;
    std::string note;
    Run(std::string(kNoTicks) + "RecordFormat=" + c.format + "\n", [&](ViewerState& s) {
        s.Params.Interval = 1;
        ToggleRecording(s);
        ASSERT_TRUE(IsRecording(s));
        // The clip begins once its file and its palette are ready.
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) {
            Splash(s.Field, 40, 40, s.Params.RipRad, s.Params.Disturb);
            AnimationTick(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ToggleRecording(s);
        recorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        note = GetStatusNote(s.StatusBar);
    });
    ASSERT_FALSE(note.starts_with("  cannot")) << note;
    ASSERT_EQ(Clips().size(), 1u);
    const ReadBack back = ReadClipBack(Clips().front().string());
    EXPECT_TRUE(back.played);
    EXPECT_NEAR(back.seconds, recorded, 0.1) << note;
    if (std::string(c.format) == "gif") {
        EXPECT_LE(back.frames, static_cast<int>(recorded * 50) + 1);
        EXPECT_NE(note.find("frames left out: at most 50 a second)"), std::string::npos) << note;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordingPaceTest,
                         ::testing::Values(PaceCase{"Mp4", "mp4"}, PaceCase{"Webm", "webm"},
                                           PaceCase{"Gif", "gif"}),
                         [](const auto& param) { return std::string(param.param.name); });

std::int64_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

TEST_F(DisplayRecordingTest, AGifStreamsToItsFileWithFlatMemory) {
    if (!MemoryFiguresAreReal()) GTEST_SKIP() << "memory figures of a sanitizer build";
    std::int64_t early = 0;
    std::int64_t late = 0;
    Run(std::string(kNoTicks) + "RecordFormat=gif\n", [&](ViewerState& s) {
        SetClientAreaSize(s.MainDialog, 640, s.TBH + 480 + kStatusAllowance);
        ResizeWindow(s);
        ToggleRecording(s);
        ASSERT_TRUE(IsRecording(s));
        for (int tick = 0; tick < 240; ++tick) {
            Splash(s.Field, 40 + tick, 60, s.Params.RipRad, s.Params.Disturb);
            AnimationTick(s);
            // A frame every 20 ms, as a GIF takes them: none waits for the encoder.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (tick == 40) early = ResidentBytes();
        }
        late = ResidentBytes();
        ToggleRecording(s);
        EXPECT_FALSE(GetStatusNote(s.StatusBar).starts_with("  cannot"))
            << GetStatusNote(s.StatusBar);
    });
    // 200 frames of 640 x 480 kept would be 240 MB.
    EXPECT_LT(late - early, std::int64_t{40} << 20) << "grew " << ((late - early) >> 20) << " MB";
    ASSERT_EQ(Clips().size(), 1u);
    EXPECT_TRUE(ReadClipBack(Clips().front().string()).played);
}

// A file size limit stands in for a full disk; SIGXFSZ is ignored, as a shell may leave it.
class FileLimit {
  public:
    explicit FileLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileLimit(const FileLimit&) = delete;
    FileLimit& operator=(const FileLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

TEST_F(DisplayRecordingTest, AFullDiskEndsTheClipAtOnceAndSaysWhy) {
    std::string caption;
    bool stopped = false;
    std::string note;
    std::string captionAfter;
    Run(std::string(kNoTicks) + "RecordFormat=webm\n", [&](ViewerState& s) {
        caption = GetWindowText(s.MainDialog);
        const FileLimit limit(64 << 10);
        ToggleRecording(s);
        ASSERT_TRUE(IsRecording(s));
        for (int tick = 0; tick < 2000 && IsRecording(s); ++tick) {
            SeedRain(static_cast<std::uint32_t>(tick));
            for (int drop = 0; drop < 8; ++drop)
                Splash(s.Field, (tick * 37 + drop * 53) % s.DisplayW,
                       (tick * 17 + drop * 29) % s.DisplayH, s.Params.RipRad, s.Params.Disturb);
            AnimationTick(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stopped = !IsRecording(s);
        note = GetStatusNote(s.StatusBar);
        captionAfter = GetWindowText(s.MainDialog);
    });
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(note.starts_with("  cannot record: ")) << note;
    EXPECT_NE(note.find("File too large"), std::string::npos) << note;
    EXPECT_EQ(captionAfter, caption);
    EXPECT_TRUE(Clips().empty());
}

}  // namespace
