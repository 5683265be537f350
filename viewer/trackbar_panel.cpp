// The trackbar panel: one row of data per parameter feeds its creation, its placing, its
// texts and the taking of a moved thumb.
#include "viewer/trackbar_panel.h"

#include <array>
#include <string>

#include "platform/accelerators.h"
#include "platform/label.h"
#include "platform/trackbar.h"
#include "system/settings_number.h"
#include "viewer/animation_timer.h"

namespace {

struct PanelRow {
    std::int32_t RippleParams::*param;
    int trackbarId;
    int labelId;
    int x;
    int y;  // of the trackbar; its label lies 20 pixels above
    int minimum;
    int maximum;
    int pageSize;
    const char* label;  // nullptr: the build's own label
};

constexpr int kControlW = 200;
constexpr int kControlH = 20;
constexpr int kIntervalId = 507;

// In the order the panel is built, placed and filled.
constexpr std::array<PanelRow, 5> kPanel{{
    {&RippleParams::Decay, 505, 510, 20, 75, 1, 100, 5, nullptr},
    {&RippleParams::RipRad, 503, 508, 240, 75, 1, 15, 1, "Ripple Radius (1-15):  "},
    {&RippleParams::Disturb, 504, 509, 20, 125, 1, 2048, 256, "Splash Height (1-2048):  "},
    {&RippleParams::Interval, 507, 512, 240, 125, 1, 200, 20, "Timer Interval (1-150):  "},
    {&RippleParams::Refract, 506, 511, 20, 175, 0, 2048, 256, "Refraction Dist (1-2048):  "},
}};

// The order in which WM_HSCROLL compares the trackbars.
constexpr std::array<int, 5> kScrollOrder{506, 505, 503, 504, 507};

WindowHandle Control(const ViewerState& state, int id) {
    return GetDlgItem(state.MainDialog, id);
}

// The label's text before its number.
const char* LabelOf(const ViewerState& state, const PanelRow& row) {
    return row.label != nullptr ? row.label : state.build->decayLabel;
}

// The trackbar's name: its label without the number, the colon and the blanks before it
// ("Decay Rate (1-100)"); the number is the trackbar's value.
std::string AccessibleName(const ViewerState& state, const PanelRow& row) {
    std::string name = LabelOf(state, row);
    while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
    return name;
}

}  // namespace

void SetControls(ViewerState& state) {
    state.LabelFont = CreateFont("Tahoma", 10, FW_NORMAL, false, false, false);
    // The status bar's parts have fixed widths: at 10 points "Display:  1920 x 1080" needs
    // 125 pixels where its part leaves 119, so the bar takes the same face a point smaller.
    FontHandle statusFont = CreateFont("Tahoma", 9, FW_NORMAL, false, false, false);
    for (int id = kToolbarId; id <= 512; ++id) {
        SetWindowFont(Control(state, id), id == kStatusBarId ? statusFont : state.LabelFont);
    }
}

void CreateTrackbars(ViewerState& state) {
    for (const PanelRow& row : kPanel) {
        AddControl(state.MainDialog, ControlKind::Label, row.labelId, "", WS_CHILD | WS_VISIBLE,
                   row.x, row.y - kControlH, kControlW, kControlH);
    }
    for (const PanelRow& row : kPanel) {
        WindowHandle trackbar =
            AddControl(state.MainDialog, ControlKind::Trackbar, row.trackbarId, "",
                       WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, row.x, row.y, kControlW, kControlH);
        SetAccessibleLabel(trackbar, Control(state, row.labelId), AccessibleName(state, row));
    }
    for (const PanelRow& row : kPanel) {
        SetTrackbarRange(Control(state, row.trackbarId), row.minimum, row.maximum);
    }
    for (const PanelRow& row : kPanel) {
        SetTrackbarPageSize(Control(state, row.trackbarId), row.pageSize);
    }
}

void ShowSettings(ViewerState& state) {
    const bool shown = state.ShowTrackBars != 0;
    state.TBH = shown ? kTbhWithPanel : kTbhWithoutPanel;
    const int shift = shown ? 0 : kHiddenShift;
    constexpr std::uint32_t kKeepSize = SWP_NOSIZE | SWP_NOZORDER;
    bool focusInPanel = false;
    for (const PanelRow& row : kPanel) {
        WindowHandle label = Control(state, row.labelId);
        focusInPanel = focusInPanel || HasFocus(label);
        SetWindowPos(label, row.x - shift, row.y - kControlH, 0, 0, kKeepSize);
    }
    for (const PanelRow& row : kPanel) {
        WindowHandle trackbar = Control(state, row.trackbarId);
        focusInPanel = focusInPanel || HasFocus(trackbar);
        SetWindowPos(trackbar, row.x - shift, row.y, 0, 0, kKeepSize);
        // The keyboard reaches the trackbars while they can be seen.
        SetTabStop(trackbar, shown);
    }
    // A thumb with the focus out of sight would go on taking keys unseen.
    if (!shown && focusInPanel) SetFocus(state.MainDialog);
}

void ApplyTrackbars(ViewerState& state) {
    for (const PanelRow& row : kPanel) {
        SetTrackbarPos(Control(state, row.trackbarId), state.Params.*row.param);
    }
    for (const PanelRow& row : kPanel) {
        SetWindowText(Control(state, row.labelId),
                      LabelOf(state, row) + FormatNumber(state.Params.*row.param));
    }
}

void TrackbarScrolled(ViewerState& state, LParam trackbar) {
    for (const int id : kScrollOrder) {
        WindowHandle control = Control(state, id);
        if (control == nullptr || TrackbarParam(control) != trackbar) continue;
        for (const PanelRow& row : kPanel) {
            if (row.trackbarId == id) state.Params.*row.param = GetTrackbarPos(control);
        }
        ApplyTrackbars(state);
        if (id == kIntervalId) StartAnimation(state);
        return;
    }
}

void ApplyDefaultSettings(ViewerState& state) {
    state.Params = kDefaultRippleParams;
    ApplyTrackbars(state);
    StartAnimation(state);
}
