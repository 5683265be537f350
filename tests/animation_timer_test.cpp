// The frame timer's rest: it stops once nothing it does can change the display, and each kind of
// event that can change it starts it again, in both builds.
#include "viewer/animation_timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/accelerators.h"
#include "tests/support/viewer_run.h"
#include "viewer/command_table.h"

namespace {

// Short, so the water calms and the timer rests within a test's time.
constexpr const char* kQuickTicks = "[All]\nInterval= 5\nDecay= 50\nShowTrackBars= 1\n";

bool Resting(const ViewerState& s) {
    return TimerPeriod(s) == -1 && s.AnimationAsleep;
}

bool WaitForRest(const ViewerState& s) {
    return WaitUntil([&s] { return Resting(s); });
}

int CommandId(const ViewerState& s, Command command) {
    const CommandRow* row = FindCommand(s.build->commands, command);
    return row != nullptr ? row->id : -1;
}

void SendCommand(const ViewerState& s, Command command) {
    SendMessage(s.MainDialog, WM_COMMAND, static_cast<WParam>(CommandId(s, command)), 0);
}

void SplashWithMouse(ViewerState& s) {
    // The compact build's display leaves its mouse to the dialog.
    WindowHandle target = s.build->displayTakesMouse ? s.DisplayControl : s.MainDialog;
    const int x = s.DisplayW / 2 + (s.build->displayTakesMouse ? 0 : s.OffsetX);
    const int y = s.DisplayH / 2 + (s.build->displayTakesMouse ? 0 : s.OffsetY);
    InjectMouse(target, MouseAction::Press, x, y, MK_LBUTTON);
    InjectMouse(target, MouseAction::Release, x, y, MK_LBUTTON);
}

struct WakeCase {
    const char* name;
    bool bothBuilds;  // false: the event exists in the main build only
    std::function<void(ViewerState&)> event;
    // Whether the timer may rest again afterwards while the event's cause lasts.
    bool restsAgain;
};

const WakeCase kWakeCases[] = {
    {"Splash", true, SplashWithMouse, true},
    {"RainOnByCommand", true, [](ViewerState& s) { SendCommand(s, Command::Rain); }, false},
    {"RainKey", false, [](ViewerState& s) { InjectKey(s.MainDialog, 'R', FCONTROL); }, false},
    {"GrayButton", true, [](ViewerState& s) { SendCommand(s, Command::Gray); }, true},
    {"Clear", true, [](ViewerState& s) { SendCommand(s, Command::Clear); }, true},
    {"TrackbarKey", true,
     [](ViewerState& s) {
         WindowHandle decay = GetDlgItem(s.MainDialog, 505);
         SetFocus(decay);
         InjectKey(s.MainDialog, VK_LEFT, 0);
     },
     true},
    {"ApplyDefaults", true,
     [](ViewerState& s) {
         s.Params.Refract = 1000;  // differs from the default, so the picture is drawn afresh
         SendCommand(s, Command::ApplyDefaults);
     },
     false},  // the defaults' Interval of 40 ms is slow, so only the wake is looked at
    {"Resize", true,
     [](ViewerState& s) {
         const Rect r = GetWindowRect(s.MainDialog);
         SetWindowPos(s.MainDialog, 0, 0, r.Width() + 40, r.Height() + 20,
                      SWP_NOMOVE | SWP_NOZORDER);
     },
     true},
    {"MapOpened", false, [](ViewerState& s) { SendCommand(s, Command::Map); }, true},
    {"RecordingStarted", false, [](ViewerState& s) { SendCommand(s, Command::Record); }, false},
};

struct BuildCase {
    WakeCase wake;
    bool lite;
};

// Every event in the main build, and those the compact build has there too.
std::vector<BuildCase> BuildCases() {
    std::vector<BuildCase> cases;
    for (const WakeCase& wake : kWakeCases) {
        cases.push_back({wake, false});
        if (wake.bothBuilds) cases.push_back({wake, true});
    }
    return cases;
}

class TimerWakes : public ViewerTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(TimerWakes, OnEachEventThatCanChangeTheDisplay) {
    const WakeCase& wake = GetParam().wake;
    const bool lite = GetParam().lite;
    const std::string videos = Folder().File("videos");
    setenv("XDG_VIDEOS_DIR", videos.c_str(), 1);
    Run(
        kQuickTicks,
        [&wake](ViewerState& s) {
            ASSERT_TRUE(WaitForRest(s)) << "calm water keeps the timer running";
            const int counted = s.RainCounter;
            wake.event(s);
            EXPECT_EQ(TimerPeriod(s), s.Params.Interval) << "the event left the timer asleep";
            EXPECT_TRUE(WaitUntil([&] { return s.RainCounter > counted; }))
                << "no tick came after the event";
            if (wake.restsAgain) {
                EXPECT_TRUE(WaitForRest(s)) << "the timer no longer rests";
            }
            if (wake.name == std::string("RecordingStarted")) SendCommand(s, Command::Record);
        },
        lite ? kLiteBuild : kMainBuild);
    unsetenv("XDG_VIDEOS_DIR");
}

INSTANTIATE_TEST_SUITE_P(Events, TimerWakes, ::testing::ValuesIn(BuildCases()),
                         [](const ::testing::TestParamInfo<BuildCase>& param) {
                             return std::string(param.param.wake.name) +
                                    (param.param.lite ? "_Lite" : "_Main");
                         });

using TimerRest = ViewerTest;

TEST_F(TimerRest, RestingTimerTicksNoMoreAndKeepsTheLastTicksFigures) {
    Run(kQuickTicks, [](ViewerState& s) {
        ASSERT_TRUE(WaitForRest(s));
        const int counted = s.RainCounter;
        const std::string cycle = GetStatusText(s.StatusBar, 2);
        // Fifty Intervals' worth of messages: any tick would count.
        for (int i = 0; i < 10; ++i) WaitUntil([] { return false; }, 25);
        EXPECT_EQ(s.RainCounter, counted);
        EXPECT_EQ(GetStatusText(s.StatusBar, 2), cycle);
    });
}

TEST_F(TimerRest, RainKeepsTheTimerRunningAndLockStillsIt) {
    Run(std::string(kQuickTicks) + "Rain= 1\n", [](ViewerState& s) {
        const int counted = s.RainCounter;
        for (int i = 0; i < 4; ++i) WaitUntil([] { return false; }, 25);
        EXPECT_GT(s.RainCounter, counted + 5);
        EXPECT_FALSE(s.AnimationAsleep);
        SendCommand(s, Command::Lock);
        EXPECT_TRUE(WaitForRest(s)) << "locked water keeps the timer running";
        SendCommand(s, Command::Lock);
        EXPECT_EQ(TimerPeriod(s), s.Params.Interval);
        const int unlocked = s.RainCounter;
        EXPECT_TRUE(WaitUntil([&] { return s.RainCounter > unlocked; }));
    });
}

TEST_F(TimerRest, MapShowsTheLastStillFrameAndClosingItTakesTheOutlineAway) {
    Run(kQuickTicks, [](ViewerState& s) {
        SendCommand(s, Command::Map);
        ASSERT_TRUE(WaitForRest(s));
        EXPECT_TRUE(s.OutlineShown) << "the timer slept before the outline was drawn";
        SendMessage(s.MapWindow, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return s.MapShown == 0; }));
        EXPECT_TRUE(WaitUntil([&] { return !s.OutlineShown && Resting(s); }))
            << "the outline stayed on the resting display";
    });
}

}  // namespace
