// The trackbar panel in a running viewer: ranges, page sizes and texts, values from a
// hand-edited file, hiding and showing, the user's moves, the keyboard focus, the fit of the
// texts in the label font, and what assistive technology is told.
#include "viewer/trackbar_panel.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QFontMetrics>
#include <array>
#include <utility>
#include <vector>

#include "platform/accelerators.h"
#include "platform/coordinates.h"
#include "platform/label.h"
#include "platform/qt/qt_window.h"
#include "platform/toolbar.h"
#include "platform/trackbar.h"
#include "system/settings_number.h"
#include "tests/support/viewer_run.h"

namespace {

// What one trackbar and its label must look like with default settings. The name only serves to
// label the test case.
struct Bar {
    const char* name;
    int trackbar;
    int label;
    int minimum;
    int maximum;
    int pageSize;
    const char* defaultText;
};

// A label's id is its trackbar's id plus 5, as with 505 and 510. The texts are written out and not
// built from the limits, because the two can differ: the interval runs to 200 under a text that
// says 150, and refraction starts at 0 under a text that says 1.
constexpr std::array<Bar, 5> kBars{{
    {"decay", 505, 510, 1, 100, 5, "Decay Rate (1-100):   90"},
    {"rip_rad", 503, 508, 1, 15, 1, "Ripple Radius (1-15):   5"},
    {"disturb", 504, 509, 1, 2048, 256, "Splash Height (1-2048):   512"},
    {"interval", 507, 512, 1, 200, 20, "Timer Interval (1-150):   40"},
    {"refract", 506, 511, 0, 2048, 256, "Refraction Dist (1-2048):   1024"},
}};

WindowHandle Item(const ViewerState& state, int id) {
    return GetDlgItem(state.MainDialog, id);
}

// A control's place in the dialog's client area.
Rect PlaceOf(const ViewerState& state, int id) {
    // Window rectangles are in screen coordinates. Mapping from the null window, which stands for
    // the screen, makes places comparable wherever the dialog happens to be.
    const Rect screen = GetWindowRect(Item(state, id));
    return MapWindowRect(nullptr, state.MainDialog, screen);
}

class TrackbarPanelBars : public ViewerTest, public ::testing::WithParamInterface<Bar> {};

TEST_P(TrackbarPanelBars, HaveTheirRangePageSizeTextAndPlace) {
    // Only the panel's visibility is set in the file, so the values in the texts are the program's
    // defaults.
    Run("[All]\nShowTrackBars= 1\n", [](ViewerState& s) {
        const Bar& bar = GetParam();
        WindowHandle trackbar = Item(s, bar.trackbar);
        EXPECT_EQ(GetTrackbarMin(trackbar), bar.minimum);
        EXPECT_EQ(GetTrackbarMax(trackbar), bar.maximum);
        EXPECT_EQ(GetTrackbarPageSize(trackbar), bar.pageSize);
        EXPECT_EQ(GetWindowText(Item(s, bar.label)), bar.defaultText);
        const Rect place = PlaceOf(s, bar.trackbar);
        const Rect label = PlaceOf(s, bar.label);
        EXPECT_EQ(place.Width(), 200);
        EXPECT_EQ(place.Height(), 20);
        EXPECT_EQ(label.left, place.left);
        // The label sits directly on top of its trackbar, with the same left edge and no gap.
        EXPECT_EQ(label.bottom, place.top);
        EXPECT_LE(place.bottom, 195);
    });
}

INSTANTIATE_TEST_SUITE_P(Panel, TrackbarPanelBars, ::testing::ValuesIn(kBars),
                         [](const ::testing::TestParamInfo<Bar>& p) {
                             // Test names may hold only letters, digits and underscores, which is
                             // why the table has short names such as rip_rad instead of the label
                             // texts.
                             return std::string(p.param.name);
                         });

class TrackbarPanel : public ViewerTest {};

// A value of 150 exceeds the trackbar's 100. The thumb stops at 100, while the setting and the
// text keep 150, and that is also what gets written back.
TEST_F(TrackbarPanel, ValueOutsideTheRangeIsShownKeptAndSaved) {
    Run("[All]\nDecay= 150\n", [](ViewerState& s) {
        EXPECT_EQ(s.Params.Decay, 150);
        EXPECT_EQ(GetTrackbarPos(Item(s, 505)), 100);
        EXPECT_EQ(GetWindowText(Item(s, 510)), "Decay Rate (1-100):   150");
        // Gives a delayed notification time to arrive. If setting the thumb counted as a user's
        // move, the 100 would overwrite the 150 here.
        ProcessMessagesFor(60);
        EXPECT_EQ(s.Params.Decay, 150);  // no move came back from setting the thumb
    });
    // The file is read after the run has ended, so it holds what the viewer saved.
    EXPECT_NE(ReadWholeFile(IniPath()).find("Decay= 150"), std::string::npos);
}

TEST_F(TrackbarPanel, HidingAndShowingPutTheControlsExactlyBack) {
    Run("[All]\nShowTrackBars= 1\n", [](ViewerState& s) {
        std::vector<Rect> shown;
        // Ids 503 to 512 cover the five trackbars and their five labels. A place is stored at
        // index id - 503, so trackbar 507 is entry 4.
        for (int id = 503; id <= 512; ++id) shown.push_back(PlaceOf(s, id));
        // Command 525 toggles the panel. Hiding moves the controls 1000 to the left instead of
        // changing their size or row, and the band's height TBH falls from 210 to 55.
        SendMessage(s.MainDialog, WM_COMMAND, 525, 0);
        EXPECT_EQ(s.TBH, 55);
        for (int id = 503; id <= 512; ++id) {
            const Rect hidden = PlaceOf(s, id);
            const Rect& was = shown[static_cast<std::size_t>(id - 503)];
            EXPECT_EQ(hidden.left, was.left - 1000) << id;
            EXPECT_EQ(hidden.top, was.top) << id;
            EXPECT_EQ(hidden.Width(), was.Width()) << id;
        }
        SendMessage(s.MainDialog, WM_COMMAND, 525, 0);
        EXPECT_EQ(s.TBH, 210);
        for (int id = 503; id <= 512; ++id) {
            const Rect again = PlaceOf(s, id);
            const Rect& was = shown[static_cast<std::size_t>(id - 503)];
            EXPECT_EQ(again.left, was.left) << id;
            EXPECT_EQ(again.top, was.top) << id;
            EXPECT_EQ(again.Width(), was.Width()) << id;
            EXPECT_EQ(again.Height(), was.Height()) << id;
        }
    });
}

TEST_F(TrackbarPanel, StoredBandHeightGivesWayToAHiddenPanel) {
    // The two settings contradict each other: 210 is the height with the panel shown. The hidden
    // state wins, so the band is 55 high and the decay trackbar, at 20 when shown, starts at -980.
    Run("[All]\nShowTrackBars= 0\nTBH= 210\n", [](ViewerState& s) {
        EXPECT_EQ(s.TBH, 55);
        EXPECT_EQ(PlaceOf(s, 505).left, 20 - 1000);
        EXPECT_GE(s.OffsetY, 55);
    });
}

TEST_F(TrackbarPanel, KeysOnTheIntervalTrackbarRestartTheTimer) {
    Run("[All]\nShowTrackBars= 1\n", [](ViewerState& s) {
        Activate(s.MainDialog);
        WindowHandle interval = Item(s, 507);
        SetFocus(interval);
        // The default interval is 40, so one step to the right gives 41. Setting, timer and label
        // must all follow at once, with no messages processed in between.
        InjectKey(interval, VK_RIGHT, 0);
        EXPECT_EQ(s.Params.Interval, 41);
        EXPECT_EQ(TimerPeriod(s), 41);
        EXPECT_EQ(GetWindowText(Item(s, 512)), "Timer Interval (1-150):   41");
        InjectKey(interval, VK_END, 0);
        EXPECT_EQ(s.Params.Interval, 200);  // beyond what its label says
        EXPECT_EQ(TimerPeriod(s), 200);
        // Page Down lowers the value here: 200 less the page of 20 is 180.
        InjectKey(interval, VK_NEXT, 0);
        EXPECT_EQ(s.Params.Interval, 180);  // a page of 20

        WindowHandle refract = Item(s, 506);
        SetFocus(refract);
        InjectKey(refract, VK_HOME, 0);
        EXPECT_EQ(s.Params.Refract, 0);
        EXPECT_EQ(TimerPeriod(s), 180);  // only the interval restarts the timer
    });
}

TEST_F(TrackbarPanel, DraggingTheThumbCountsEveryStep) {
    Run("[All]\nShowTrackBars= 1\n", [](ViewerState& s) {
        WindowHandle decay = Item(s, 505);
        // Decay 90 of 1..100 puts the thumb near the right end.
        const Rect r = GetClientRect(decay);
        const int y = r.Height() / 2;
        // The thumb's place follows from its share of the range: 90 is 89 steps above the minimum,
        // out of 99. In a client area 200 wide that is 200 * 89 / 99 = 179, so the press lands on
        // the thumb.
        const int from = r.Width() * 89 / 99;
        InjectMouse(decay, MouseAction::Press, from, y, MK_LBUTTON);
        std::vector<int> seen;
        // Three moves, at 0, 20 and 40 pixels left of the start, with the release at 60. In a
        // width of 200 the whole way is about 30 of the 99 steps, which puts the end well under
        // 80.
        for (int x = from; x > from - 60; x -= 20) {
            InjectMouse(decay, MouseAction::Move, x, y, MK_LBUTTON);
            seen.push_back(s.Params.Decay);
        }
        InjectMouse(decay, MouseAction::Release, from - 60, y, MK_LBUTTON);
        EXPECT_LT(s.Params.Decay, 80);
        EXPECT_EQ(GetTrackbarPos(decay), s.Params.Decay);
        // The text has two spaces here where the table shows three, because the formatted number
        // brings a leading space of its own.
        EXPECT_EQ(GetWindowText(Item(s, 510)),
                  "Decay Rate (1-100):  " + FormatNumber(s.Params.Decay));
        // At least two different values during the moves show that the setting follows the drag
        // and doesn't wait for the release.
        EXPECT_GE(std::set<int>(seen.begin(), seen.end()).size(), 2U);
    });
}

TEST_F(TrackbarPanel, HidingThePanelTakesTheFocusOffItsTrackbars) {
    Run("[All]\nShowTrackBars= 1\n", [](ViewerState& s) {
        Activate(s.MainDialog);
        WindowHandle disturb = Item(s, 504);
        SetFocus(disturb);
        ASSERT_TRUE(HasFocus(disturb));
        SendMessage(s.MainDialog, WM_COMMAND, 525, 0);
        EXPECT_FALSE(HasFocus(disturb));
        EXPECT_TRUE(HasFocus(s.MainDialog));
        // The controls still exist while hidden, so a trackbar that kept the focus would take this
        // key and change 512. With the focus on the dialog the setting stays.
        InjectKey(s.MainDialog, VK_RIGHT, 0);
        EXPECT_EQ(s.Params.Disturb, 512);
    });
}

TEST_F(TrackbarPanel, TabReachesTheTrackbarsOnlyWhileTheyShow) {
    Run("[All]\nShowTrackBars= 0\n", [](ViewerState& s) {
        Activate(s.MainDialog);
        // Asked after each single Tab, because the focus may be on a trackbar for one step only.
        const auto focusOnATrackbar = [&s] {
            for (int id = 503; id <= 507; ++id) {
                if (HasFocus(Item(s, id))) return true;
            }
            return false;
        };
        bool reached = false;
        // Thirty is simply a bound meant to go past the toolbar's buttons and the five trackbars.
        // The first loop makes all its steps, since it has to show that none of them reaches a
        // trackbar.
        for (int i = 0; i < 30; ++i) {
            InjectKey(s.MainDialog, VK_TAB, 0);
            reached = reached || focusOnATrackbar();
        }
        EXPECT_FALSE(reached);
        SendMessage(s.MainDialog, WM_COMMAND, 525, 0);
        // This loop goes on with the same flag and ends at the first trackbar reached. The only
        // change since the loop above is that the panel now shows.
        for (int i = 0; i < 30 && !reached; ++i) {
            InjectKey(s.MainDialog, VK_TAB, 0);
            reached = focusOnATrackbar();
        }
        EXPECT_TRUE(reached);
    });
}

TEST_F(TrackbarPanel, ApplyDefaultsWithTheHiddenPanelSetsTheHiddenControls) {
    // Refraction starts at 7 so that the default of 1024 is a visible change. Both thumb and text
    // must take it while out of sight, and the band must stay at 55, so applying defaults doesn't
    // bring the panel back.
    Run("[All]\nShowTrackBars= 0\nRefract= 7\n", [](ViewerState& s) {
        SendMessage(s.MainDialog, WM_COMMAND, 527, 0);
        EXPECT_EQ(GetTrackbarPos(Item(s, 506)), 1024);
        EXPECT_EQ(GetWindowText(Item(s, 511)), "Refraction Dist (1-2048):   1024");
        EXPECT_EQ(s.TBH, 55);
    });
}

TEST_F(TrackbarPanel, LongestTextsFitTheirControlsInTheLabelFont) {
    Run("[All]\nShowTrackBars= 1\n", [](ViewerState& s) {
        // Tahoma draws only where Wine's fonts are installed (Debian's fonts-wine, which
        // scripts/install-deps installs); without them a stand-in draws and this fails.
        EXPECT_EQ(GetFontFamily(s.LabelFont), "Tahoma")
            << "the Tahoma of Debian's fonts-wine is missing (scripts/install-deps installs it)";
        const QFontMetrics label(Item(s, 511)->widget->font());
        // The refraction text with a four-digit value is measured against the 200 x 20 of the
        // controls.
        EXPECT_LE(label.horizontalAdvance("Refraction Dist (1-2048):   2048"), 200);
        EXPECT_LE(label.height(), 20);
        // The status texts of a 1920 x 1080 screen in the parts 125, 125 and 90 wide, less
        // the part's border and the text's margins.
        const QFontMetrics status(s.StatusBar->widget->font());
        // Six pixels go to the border and margins, which leaves 119 for each size text and 84 for
        // the cycle time.
        EXPECT_LE(status.horizontalAdvance("File:  1920 x 1080"), 125 - 6);
        EXPECT_LE(status.horizontalAdvance("Display:  1920 x 1080"), 125 - 6);
        EXPECT_LE(status.horizontalAdvance(" Cycle: 0.123s"), 90 - 6);
        EXPECT_EQ(label.height(), QFontMetrics(s.ToolbarWindow->widget->font()).height());
    });
}

TEST_F(TrackbarPanel, AssistiveTechnologyHearsNamesValuesAndStates) {
    Run("[All]\nShowTrackBars= 1\nLockImage= 1\n", [](ViewerState& s) {
        ProcessPendingMessages();
        QAccessibleInterface* decay = QAccessible::queryAccessibleInterface(Item(s, 505)->widget);
        ASSERT_NE(decay, nullptr);
        EXPECT_EQ(decay->role(), QAccessible::Slider);
        // The name is the label's text without the number; the number is the value.
        EXPECT_EQ(decay->text(QAccessible::Name).toStdString(), "Decay Rate (1-100)");
        QAccessibleValueInterface* value = decay->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue().toInt(), 90);
        EXPECT_EQ(value->minimumValue().toInt(), 1);
        EXPECT_EQ(value->maximumValue().toInt(), 100);
        // A step changes the value and the label, never the name.
        Activate(s.MainDialog);
        SetFocus(Item(s, 505));
        InjectKey(s.MainDialog, VK_LEFT, 0);
        ProcessPendingMessages();
        EXPECT_EQ(value->currentValue().toInt(), 89);
        EXPECT_EQ(GetWindowText(Item(s, 510)), "Decay Rate (1-100):   89");
        EXPECT_EQ(decay->text(QAccessible::Name).toStdString(), "Decay Rate (1-100)");
        // Each label is its trackbar's label, and the name is the label's text before its number.
        for (const auto& [trackbar, label] : std::vector<std::pair<int, int>>{
                 {505, 510}, {503, 508}, {504, 509}, {507, 512}, {506, 511}}) {
            QAccessibleInterface* slider =
                QAccessible::queryAccessibleInterface(Item(s, trackbar)->widget);
            QAccessibleInterface* text =
                QAccessible::queryAccessibleInterface(Item(s, label)->widget);
            const auto labels = slider->relations(QAccessible::Label);
            ASSERT_EQ(labels.size(), 1) << trackbar;
            EXPECT_EQ(labels.front().first, text) << trackbar;
            const std::string name = slider->text(QAccessible::Name).toStdString();
            EXPECT_FALSE(name.empty());
            EXPECT_EQ(name.find_first_of("0123456789", name.find(')')), std::string::npos) << name;
            EXPECT_TRUE(GetWindowText(Item(s, label)).starts_with(name + ":  ")) << name;
        }

        // The toolbar's buttons: text, tooltip, and a check button's state.
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(s.ToolbarWindow->widget);
        ASSERT_NE(bar, nullptr);
        bool sawLock = false;
        int buttons = 0;
        std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                if (child == nullptr) continue;
                if (child->role() == QAccessible::Button ||
                    child->role() == QAccessible::CheckBox) {
                    ++buttons;
                    EXPECT_FALSE(child->text(QAccessible::Name).isEmpty());
                    EXPECT_FALSE(child->text(QAccessible::Description).isEmpty());
                    if (child->text(QAccessible::Name) == "Lock") {
                        sawLock = true;
                        EXPECT_EQ(child->text(QAccessible::Description).toStdString(),
                                  "Lock Image (Stop Animation)");
                        EXPECT_TRUE(child->state().checkable);
                        EXPECT_TRUE(child->state().checked);
                    }
                }
                visit(child);
            }
        };
        visit(bar);
        EXPECT_TRUE(sawLock);
        EXPECT_GE(buttons, 11);
    });
}

}  // namespace
