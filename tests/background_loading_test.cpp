// Pictures decoded while the water moves: a load that takes long leaves the timer ticking and
// the display changing, a newer load overtakes one still decoding, and closing the window
// during a decode stops its decoder and saves the settings.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/decoder/decoder_test_faults.h"
#include "pictures/decoder_child.h"
#include "pictures/warm_decoder.h"
#include "platform/picture_loading.h"
#include "system/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"
#include "tests/support/viewer_run.h"
#include "viewer/image_choosing.h"
#include "viewer/image_loading.h"

namespace {

// The display's pixels as the last frame left them.
std::vector<std::uint32_t> DisplayPixels(const ViewerState& state) {
    AttachSurface(state.MainDialog, kDisplayId, true);
    const PixelSnapshot shown = GetBits();
    return {shown.Pixels(), shown.Pixels() + shown.PixelCount()};
}

// Every process this one started has ended: the decoder started ahead is ended first.
bool NoDecoderLeft() {
    StopWarmDecoder();
    return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

class BackgroundLoading : public ViewerTest {
  protected:
    BackgroundLoading() { UseDecoderProgram(ProgramFolder() + "/plash-decoder-test-faults"); }
    ~BackgroundLoading() override { UseDecoderProgram(""); }

    // A picture of that size at the name; a slow one decodes after kSlowMilliseconds.
    std::string Picture(const std::string& name, int w, int h, bool slow = false) {
        const std::string path = Folder().File("pics/" + name);
        EXPECT_TRUE(WritePicture(path, w, h));
        if (slow) WriteWholeFile(path, std::string(kSlowMarker) + ReadWholeFile(path));
        return path;
    }

    // Rain at a short interval, so the water moves whatever the test does.
    std::string Rain(const std::string& picture) const {
        return "[All]\nRain= 1\nInterval= 16\nFileName=" + picture + "\n";
    }
};

TEST_F(BackgroundLoading, ALongLoadLeavesTheTimerTickingAndTheDisplayChanging) {
    Picture("b.png", 80, 60, true);
    // A photo, whose pixels every drop moves.
    const std::string first = Folder().File("pics/a.jpg");
    WriteWholeFile(first, ReadWholeFile(ProgramFolder() + "/images/foot.jpg"));
    Run(Rain(first), [](ViewerState& s) {
        ASSERT_EQ(s.ImageW, 800);
        SendMessage(s.MainDialog, WM_COMMAND, 524, 0);  // Next: the slow picture
        ASSERT_TRUE(PictureFileRequested());
        const std::int32_t ticks = s.RainCounter;
        const std::vector<std::uint32_t> before = DisplayPixels(s);
        // The ticks come while the picture decodes, over the picture shown before.
        EXPECT_TRUE(WaitUntil([&] { return s.RainCounter >= ticks + 6; }));
        EXPECT_TRUE(PictureFileRequested());
        EXPECT_EQ(s.ImageW, 800);
        EXPECT_NE(DisplayPixels(s), before);
        EXPECT_EQ(TimerPeriod(s), 16);
        EXPECT_TRUE(AwaitPicture());
        EXPECT_EQ(s.ImageW, 80);
        EXPECT_EQ(s.ImageH, 60);
        EXPECT_EQ(GetStatusText(s.StatusBar, 0), "File:  80 x 60");
    });
}

// Next during a slow decode names the file after the one being decoded, and shows it; the slow
// one never comes, not even once its decoder would have been done.
TEST_F(BackgroundLoading, ASecondNextShowsTheSecondPictureNeverTheFirst) {
    const std::string first = Picture("a.png", 40, 30);
    Picture("b.png", 80, 60, true);
    const std::string third = Picture("c.png", 120, 90);
    Run(Rain(first), [&third](ViewerState& s) {
        SendMessage(s.MainDialog, WM_COMMAND, 524, 0);
        SendMessage(s.MainDialog, WM_COMMAND, 524, 0);
        EXPECT_EQ(s.FileName, third);
        EXPECT_EQ(GetStatusText(s.StatusBar, 3), "  c.png");
        EXPECT_TRUE(AwaitPicture());
        EXPECT_EQ(s.ImageW, 120);
        const std::int32_t ticks = s.RainCounter;
        // Ticks for longer than the slow decoder takes.
        EXPECT_TRUE(WaitUntil([&] { return s.RainCounter >= ticks + kSlowMilliseconds / 16; }));
        EXPECT_EQ(s.ImageW, 120);
        EXPECT_EQ(s.ImageH, 90);
        EXPECT_FALSE(PictureFileRequested());
    });
    EXPECT_TRUE(NoDecoderLeft());
}

// A decode overtaken by a missing file: the placeholder at once, and the decoded picture never.
TEST_F(BackgroundLoading, AMissingFileOvertakesAPictureStillDecoding) {
    const std::string first = Picture("a.png", 40, 30);
    const std::string slow = Picture("b.png", 80, 60, true);
    Run(Rain(first), [&slow](ViewerState& s) {
        s.FileName = slow;
        EXPECT_TRUE(LoadBgImage(s));
        s.FileName = slow + ".gone";
        EXPECT_FALSE(LoadBgImage(s));
        EXPECT_EQ(s.ImageW, 500);
        EXPECT_FALSE(PictureFileRequested());
        ProcessMessagesFor(100);
        EXPECT_EQ(s.ImageW, 500);
    });
}

TEST_F(BackgroundLoading, ClosingDuringADecodeSavesAndLeavesNoDecoder) {
    const std::string first = Picture("a.png", 40, 30);
    const std::string slow = Picture("b.png", 80, 60, true);
    bool decoding = false;
    Run(Rain(first), [&decoding](ViewerState& s) {
        SendMessage(s.MainDialog, WM_COMMAND, 524, 0);
        decoding = PictureFileRequested();
    });
    EXPECT_TRUE(decoding);
    EXPECT_FALSE(PictureFileRequested());
    EXPECT_NE(ReadWholeFile(IniPath()).find("FileName=" + slow + "\n"), std::string::npos);
    EXPECT_TRUE(NoDecoderLeft());
}

}  // namespace
