// A viewer's keys: Right, Space and Page Down step to the next picture of the folder, Left,
// Backspace and Page Up to the previous one, Home and End to the first and the last, each only
// where the control with the focus leaves the key unused; Enter presses a focused button.
#include <gtest/gtest.h>

#include <QToolButton>
#include <string>

#include "platform/accelerators.h"
#include "platform/qt/qt_window.h"
#include "platform/trackbar.h"
#include "tests/support/viewer_run.h"
#include "viewer/main_dialog.h"

namespace {

// Where the focus is when the key comes.
enum class Focus { Window, DecayTrackbar, RainButton };

struct KeyCase {
    const char* name;
    Focus focus;
    std::uint16_t key;
    const char* reached;  // the picture shown afterwards, from "b.png" among a, b and c
    int decay = 50;       // the Decay trackbar's value afterwards (50 before)
    int rain = 0;         // RainOn afterwards
};

class ViewerKeys : public ViewerTest, public ::testing::WithParamInterface<KeyCase> {};

QToolButton* RainButton(const ViewerState& s) {
    for (QToolButton* button : s.ToolbarWindow->widget->findChildren<QToolButton*>()) {
        if (button->text() == "Rain") return button;
    }
    return nullptr;
}

TEST_P(ViewerKeys, StepThroughTheFolderWhereTheFocusLeavesTheKeyUnused) {
    const KeyCase& c = GetParam();
    const std::string folder = Folder().File("pictures");
    for (const char* name : {"c.png", "a.png", "b.png"})
        ASSERT_TRUE(WritePicture(folder + "/" + name, 40, 30));
    Run(std::string(kNoTicks) + "ShowTrackBars= 1\nDecay= 50\nFileName=" + folder + "/b.png\n",
        [&c, &folder](ViewerState& s) {
            Activate(s.MainDialog);
            ProcessPendingMessages();
            if (c.focus == Focus::DecayTrackbar) SetFocus(GetDlgItem(s.MainDialog, 505));
            if (c.focus == Focus::RainButton) RainButton(s)->setFocus(Qt::TabFocusReason);
            ProcessPendingMessages();
            InjectKey(s.MainDialog, c.key, 0);
            ProcessPendingMessages();
            EXPECT_EQ(s.FileName, folder + "/" + c.reached);
            EXPECT_EQ(GetTrackbarPos(GetDlgItem(s.MainDialog, 505)), c.decay);
            EXPECT_EQ(s.Params.Decay, c.decay);
            EXPECT_EQ(s.RainOn, c.rain);
        });
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ViewerKeys,
    ::testing::Values(
        KeyCase{"RightShowsTheNext", Focus::Window, VK_RIGHT, "c.png"},
        KeyCase{"SpaceShowsTheNext", Focus::Window, VK_SPACE, "c.png"},
        KeyCase{"PageDownShowsTheNext", Focus::Window, VK_NEXT, "c.png"},
        KeyCase{"LeftShowsThePrevious", Focus::Window, VK_LEFT, "a.png"},
        KeyCase{"BackspaceShowsThePrevious", Focus::Window, VK_BACK, "a.png"},
        KeyCase{"PageUpShowsThePrevious", Focus::Window, VK_PRIOR, "a.png"},
        KeyCase{"HomeShowsTheFirst", Focus::Window, VK_HOME, "a.png"},
        KeyCase{"EndShowsTheLast", Focus::Window, VK_END, "c.png"},
        KeyCase{"RightMovesAFocusedTrackbar", Focus::DecayTrackbar, VK_RIGHT, "b.png", 51},
        KeyCase{"PageUpMovesAFocusedTrackbar", Focus::DecayTrackbar, VK_PRIOR, "b.png", 55},
        KeyCase{"HomeMovesAFocusedTrackbar", Focus::DecayTrackbar, VK_HOME, "b.png", 1},
        KeyCase{"EndMovesAFocusedTrackbar", Focus::DecayTrackbar, VK_END, "b.png", 100},
        KeyCase{"BackspaceStepsPastATrackbarThatLeavesIt", Focus::DecayTrackbar, VK_BACK, "a.png"},
        KeyCase{"SpacePressesAFocusedButton", Focus::RainButton, VK_SPACE, "b.png", 50, 1},
        KeyCase{"EnterPressesAFocusedButton", Focus::RainButton, VK_RETURN, "b.png", 50, 1},
        KeyCase{"EnterWithoutAFocusedButtonDoesNothing", Focus::Window, VK_RETURN, "b.png"}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

class CompactKeys : public ViewerTest {};

// The compact build keeps its three keys: the stepping keys do nothing there.
TEST_F(CompactKeys, HaveNoSteppingKeys) {
    const std::string folder = Folder().File("pictures");
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        ASSERT_TRUE(WritePicture(folder + "/" + name, 40, 30));
    Run(
        std::string(kNoTicks) + "FileName=" + folder + "/b.bmp\n",
        [&folder](ViewerState& s) {
            Activate(s.MainDialog);
            for (const std::uint16_t key : {VK_RIGHT, VK_SPACE, VK_LEFT, VK_HOME, VK_END}) {
                InjectKey(s.MainDialog, key, 0);
                ProcessPendingMessages();
                EXPECT_EQ(s.FileName, folder + "/b.bmp") << key;
            }
        },
        kLiteBuild);
}

}  // namespace
