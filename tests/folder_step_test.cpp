// Pictures that change by themselves: the order the folder step takes, the pictures it skips,
// the water it keeps, and Ctrl+T in the viewer. The test is the step's clock: it sends the
// step's timer message itself, so no case waits for time to pass.
#include "viewer/folder_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/accelerators.h"
#include "system/files.h"
#include "tests/support/viewer_run.h"
#include "viewer/commands.h"
#include "viewer/image_loading.h"

namespace {

namespace fs = std::filesystem;

// One period of the step, as its timer would end it, and the picture it asked for taken.
void StepTime(ViewerState& s) {
    SendMessage(s.MainDialog, WM_TIMER, static_cast<WParam>(kFolderStepTimer), 0);
    EXPECT_TRUE(WaitUntil([&s] { return !FolderPictureDue(s); }));
}

// The first picture, decoded while the viewer starts.
void FirstPictureTaken(ViewerState& s) {
    EXPECT_TRUE(WaitUntil([&s] { return !FolderPictureDue(s); }));
}

std::string Shown(const ViewerState& s) {
    return NamePart(s.FileName);
}

class FolderSteps : public ViewerTest {
  protected:
    std::string Pictures() const { return Folder().File("pictures"); }
    void Picture(const std::string& name) {
        ASSERT_TRUE(WritePicture(Pictures() + "/" + name, 160, 100));
    }
    void Junk(const std::string& name) {
        fs::create_directories(Pictures());
        WriteWholeFile(Pictures() + "/" + name, "not a picture at all");
    }
    std::function<void(ViewerState&)> Steps(bool shuffle, int every = 7) const {
        return [this, shuffle, every](ViewerState& s) { s.Steps = {Pictures(), every, shuffle}; };
    }
};

TEST_F(FolderSteps, WalksTheFolderInNaturalOrderSkippingWhatFailsAndKeepsTheWater) {
    for (const char* name : {"b10.png", "b2.png", "a.png"}) Picture(name);
    Junk("b3.png");
    Junk("readme.txt");
    Run(kNoTicks, Steps(false), [](ViewerState& s) {
        FirstPictureTaken(s);
        EXPECT_EQ(Shown(s), "a.png");
        EXPECT_EQ(TimerPeriod(s, kFolderStepTimer), 7000);
        Splash(s.Field, 40, 30, 3, 300);
        const int stirred = StirredCells(s);
        ASSERT_GT(stirred, 0);

        StepTime(s);
        EXPECT_EQ(Shown(s), "b2.png");
        EXPECT_EQ(StirredCells(s), stirred) << "the water keeps its heights across the change";

        testing::internal::CaptureStderr();
        StepTime(s);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Shown(s), "b10.png") << "b3.png cannot be read and is skipped";
        EXPECT_NE(err.find("could not read " + s.Steps.folder + "/b3.png: "), std::string::npos)
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

        StepTime(s);
        EXPECT_EQ(Shown(s), "a.png") << "after the last, the first again";
    });
}

TEST_F(FolderSteps, ShuffledEveryPictureShowsOnceBeforeAnyShowsAgain) {
    const std::vector<std::string> names{"p1.png", "p2.png", "p3.png", "p4.png", "p5.png"};
    for (const std::string& name : names) Picture(name);
    Run(kNoTicks, Steps(true), [&names](ViewerState& s) {
        FirstPictureTaken(s);
        std::vector<std::string> shown{Shown(s)};
        for (std::size_t i = 1; i < 3 * names.size(); ++i) {
            StepTime(s);
            shown.push_back(Shown(s));
        }
        for (std::size_t round = 0; round < 3; ++round) {
            const std::set<std::string> once(shown.begin() + round * names.size(),
                                             shown.begin() + (round + 1) * names.size());
            EXPECT_EQ(once, std::set<std::string>(names.begin(), names.end())) << round;
        }
        // Shuffled: some round differs from the natural order.
        EXPECT_NE(std::vector<std::string>(shown.begin(), shown.begin() + names.size()), names);
    });
}

TEST_F(FolderSteps, AFolderWithoutAReadablePictureSaysSoAndKeepsThePlaceholder) {
    Junk("broken.png");
    testing::internal::CaptureStderr();
    Run(kNoTicks, Steps(false), [this](ViewerState& s) {
        FirstPictureTaken(s);
        EXPECT_FALSE(FolderStepping(s));
        EXPECT_EQ(s.ImageW, 500) << "the placeholder";
        EXPECT_EQ(s.ImageH, 220);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("no picture in " + Pictures() + " could be read"), std::string::npos)
            << err;
    });
}

TEST_F(FolderSteps, CtrlTStepsOnFromTheShownPictureAndStopsAgain) {
    for (const char* name : {"c1.png", "c2.png", "c3.png"}) Picture(name);
    WriteWholeFile(IniPath(), std::string(kNoTicks) + "FileName=" + Pictures() + "/c2.png\n");
    Run("", [](ViewerState& s) {
        EXPECT_TRUE(WaitUntil([&s] { return s.ImageW == 160; })) << "the stored picture";
        const CommandRow* step = FindCommand(s.build->commands, Command::FolderStep);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(GetMenuItemState(s.SettingsMenu, step->id) & MFS_CHECKED, 0u);
        RunCommand(s, step->id);
        EXPECT_TRUE(FolderStepping(s));
        EXPECT_EQ(TimerPeriod(s, kFolderStepTimer), kDefaultStepSeconds * 1000);
        EXPECT_NE(GetMenuItemState(s.SettingsMenu, step->id) & MFS_CHECKED, 0u);
        EXPECT_EQ(Shown(s), "c2.png") << "the first change comes a period later";
        StepTime(s);
        EXPECT_EQ(Shown(s), "c3.png");
        RunCommand(s, step->id);
        EXPECT_FALSE(FolderStepping(s));
        EXPECT_EQ(TimerPeriod(s, kFolderStepTimer), -1);
        EXPECT_EQ(GetMenuItemState(s.SettingsMenu, step->id) & MFS_CHECKED, 0u);
    });
}

}  // namespace
