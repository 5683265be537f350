// The main dialog: building it, its message handler, and the animation tick.
#include "viewer/main_dialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/drops.h"
#include "system/clock.h"
#include "system/data_places.h"
#include "system/files.h"
#include "viewer/animation_timer.h"
#include "viewer/commands.h"
#include "viewer/device_display.h"
#include "viewer/display_geometry.h"
#include "viewer/display_mouse.h"
#include "viewer/display_recording.h"
#include "viewer/folder_step.h"
#include "viewer/height_map.h"
#include "viewer/image_choosing.h"
#include "viewer/image_loading.h"
#include "viewer/main_toolbar.h"
#include "viewer/picture_drop.h"
#include "viewer/settings_file.h"
#include "viewer/status_note.h"
#include "viewer/trackbar_panel.h"

namespace {

constexpr std::array<int, 4> kStatusWidths{125, 125, 90, 99999};
constexpr std::int32_t kDisplayRed = 0x000000FF;

// The program's own settings file, or the one the state names.
void SettingsAt(ViewerState& state, const std::string& action) {
    Settings(state, action, state.IniPath.empty() ? SettingsPath() : state.IniPath);
}

// Beside the program, or the user's own when installed.
void CreateImagesFolder() {
    CreateFolderPath(ProgramDataPlaces().imagesFolder);
}

void InitDialog(ViewerState& state) {
    SettingsAt(state, "get");
    if (!state.StartPicture.empty()) state.FileName = state.StartPicture;
    CreateImagesFolder();
    ShowFileName(state);
    state.TimerFrequency = QueryPerformanceFrequency();
    BuildAccel(state);
    SetControls(state);
    ShowSettings(state);
    ApplyTrackbars(state);
    // Pictures that change by themselves, when the command line asks for them.
    StartFolderStep(state);
    if (!FolderStepping(state)) LoadBgImage(state);
    SetMenus(state);
    InstallDisplayMouse(state);
    DragAcceptFiles(state.MainDialog, true);
    // F11 shows the picture alone on the whole screen; the settings keep the place the window
    // goes back to.
    AllowFullScreen(state.MainDialog, state.DisplayControl);
    // The keys start with the window itself, so that the stepping keys step through pictures
    // rather than move the first trackbar; Tab reaches the controls.
    SetFocus(state.MainDialog);
    StartAnimation(state);
}

void Destroy(ViewerState& state) {
    StopAnimation(state);
    StopFolderStep(state);
    // A picture still decoding is not waited for: its decoder is stopped.
    StopBgImage();
    StopRecording(state);
    RemoveDisplayMouse(state);
    SettingsAt(state, "save");
    DeleteBitmap(std::exchange(state.ImageBitmap, nullptr));
}

// The map's outline, cut to the display: the pixels the frame's DrawBox of it may change.
CellRect OutlinePlace(const ViewerState& state) {
    const auto cut = [](std::int64_t v, std::int32_t size) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, size));
    };
    const std::int64_t x = state.MapX;
    const std::int64_t y = state.MapY;
    return {cut(x, state.DisplayW), cut(y, state.DisplayH), cut(x + state.MapW, state.DisplayW),
            cut(y + state.MapH, state.DisplayH)};
}

}  // namespace

int MainEntry(const ViewerBuild& build) {
    ViewerState& state = Viewer();
    state.build = &build;
    state.MainDialog = CreateDialogWindow(std::string("Plashwell   v") + build.version,
                                          WS_OVERLAPPEDWINDOW, 300, 300, 400, 500, nullptr);
    SetWindowIcons(state.MainDialog, "logo");
    CreateTrackbars(state);
    CreateToolbar(state);
    const std::uint32_t displayStyle = build.displayTakesMouse ? SS_NOTIFY : 0;
    state.DisplayControl = AddControl(state.MainDialog, ControlKind::Display, kDisplayId, "",
                                      displayStyle, 0, state.TBH, 400, 500);
    AttachSurface(state.MainDialog, kDisplayId, true);
    SetColors(kDisplayRed, kDisplayRed);

    state.StatusBar =
        AddControl(state.MainDialog, ControlKind::StatusBar, kStatusBarId, "", 0, 0, 0, 0, 0);
    std::array<int, 4> rightEdges{};
    int sum = 0;
    for (std::size_t i = 0; i < kStatusWidths.size(); ++i) {
        sum += kStatusWidths[i];
        rightEdges[i] = sum - 1;
    }
    SetStatusParts(state.StatusBar, rightEdges);
    SetStatusText(state.StatusBar, 0, LocalDateText());
    SetStatusText(state.StatusBar, 1, LocalTimeText());
    SetStatusText(state.StatusBar, 2, LocalTimeText());

    RunModalDialog(state.MainDialog, DlgProc);
    return 0;
}

std::intptr_t DlgProc(WindowHandle, std::uint32_t message, WParam wParam, LParam lParam) {
    ViewerState& state = Viewer();
    switch (message) {
        case WM_INITDIALOG:
            InitDialog(state);
            break;
        case WM_SIZE:
            ResizeWindow(state);
            WakeAnimation(state);
            break;
        case WM_DPICHANGED:
            FollowDeviceRatio(state);
            WakeAnimation(state);
            break;
        case WM_TIMER:
            // Our own timer ends the status bar's note; the frame timer's id is not looked at.
            if (wParam == static_cast<WParam>(kNoteTimer)) {
                EndNote(state);
            } else if (wParam == static_cast<WParam>(kFolderStepTimer)) {
                StepFolder(state);
            } else {
                AnimationTick(state);
            }
            break;
        case WM_COMMAND:
            // Every command may change what is shown, or start what changes it.
            RunCommand(state, static_cast<int>(LoWord(wParam)));
            WakeAnimation(state);
            break;
        case WM_NOTIFY:
            ToolbarNotify(state, lParam);
            break;
        case WM_HSCROLL:
            TrackbarScrolled(state, lParam);
            WakeAnimation(state);
            break;
        case WM_DESTROY:
            Destroy(state);
            break;
        case WM_DROPFILES:
            DropPictures(state, wParam);
            WakeAnimation(state);
            break;
        case kPictureArrived:
            TakeArrivedPicture(state);
            break;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
            DialogMouse(state, wParam, lParam);
            break;
        default:
            break;
    }
    return 0;
}

void AnimationTick(ViewerState& state) {
    if (state.LockImage != 0) {
        RestAnimationWhenIdle(state);
        return;
    }
    state.TickStart = QueryPerformanceCounter();
    // A screen of another ratio is told by a message too; a tick makes sure of it.
    FollowDeviceRatio(state);
    // With no outline drawn over the frame, the step writes the pixels it changes straight into
    // the window's image as well, and the frame reaches the screen without a copy. Still water
    // leaves the window alone: what a first drop or a new setting changes is copied instead.
    WindowPixels window;
    // Where the display shows a device frame, the window's image holds device pixels: the
    // step's own go to the canvas only.
    if (state.MapShown == 0 && !state.OutlineShown && !FieldStill(state.Field) &&
        !ShowsDeviceFrame(state)) {
        AttachSurface(state.MainDialog, kDisplayId, true);
        window = BeginWindowWrite(state.OutSnapshot);
    }
    state.Field.MirrorPixels = window.pixels;
    state.Field.MirrorStride = window.stride;
    state.Field.MirrorSpare = kSpareByte;
    AdvanceWater(state);
    state.Field.MirrorPixels = nullptr;
    DrawDeviceFrame(state);
    if (window.pixels != nullptr) {
        EndWindowWrite({state.Field.ChangedParts.data(),
                        static_cast<std::size_t>(state.Field.ChangedPartCount)});
    } else {
        ShowFrame(state);
    }
    RecordShownFrame(state);
    if (state.MapShown != 0) DrawHeightMap(state);
    state.TickEnd = QueryPerformanceCounter();
    if (state.TimerFrequency > 0) {
        // The step's pool takes more threads only while ticks crowd their interval.
        ReportTickTime(static_cast<double>(state.TickEnd - state.TickStart) /
                           static_cast<double>(state.TimerFrequency),
                       state.Params.Interval / 1000.0);
    }
    SetStatusText(state.StatusBar, 2,
                  CycleText(state.TickEnd - state.TickStart, state.TimerFrequency));
    RestAnimationWhenIdle(state);
}

void ShowFrame(ViewerState& state) {
    AttachSurface(state.MainDialog, kDisplayId, true);
    // A device frame shows every device pixel the changed cells reach, one cell beyond them.
    const bool device = ShowsDeviceFrame(state);
    const std::span<const CellRect> changed =
        device ? std::span<const CellRect>(state.DeviceParts)
               : std::span<const CellRect>(state.Field.ChangedParts.data(),
                                           static_cast<std::size_t>(state.Field.ChangedPartCount));
    if (state.MapShown != 0) {
        // The outline is drawn on the canvas, so not into the frame the step keeps. The tiles
        // the step changed and the last outline's place take the new frame's pixels, the new
        // outline is drawn over them, and one redraw shows all three.
        UnshareBits();
        std::vector<CellRect>& parts = state.FrameParts;
        parts.reserve(state.Field.ChangedParts.size() + 2);
        parts.assign(changed.begin(), changed.end());
        if (state.OutlineShown) parts.push_back(state.OutlinePlace);
        SetBits(state.OutSnapshot, parts);
        if (device) SetDeviceBits(state.DeviceOut, parts);
        const double x = state.MapX;
        const double y = state.MapY;
        DrawBox(x, y, x + state.MapW, y + state.MapH, 0, 0, kColorNone, 0);
        state.OutlinePlace = OutlinePlace(state);
        parts.push_back(state.OutlinePlace);
        Redraw(parts);
        state.OutlineShown = true;
    } else if (state.OutlineShown) {
        SetBits(state.OutSnapshot);  // the map closed: the last outline goes
        ShareBits(state.OutSnapshot);
        if (device) SetDeviceBits(state.DeviceOut);
        Redraw();
        state.OutlineShown = false;
    } else if (!changed.empty()) {
        // Only the tiles the last step may have changed reach the canvas and the screen; a
        // canvas that lies over the frame has them already.
        SetBits(state.OutSnapshot, changed);
        if (device) SetDeviceBits(state.DeviceOut, changed);
        Redraw(changed);
    }
}

std::string CycleText(std::int64_t counts, std::int64_t frequency) {
    const double seconds =
        frequency > 0 ? static_cast<double>(counts) / static_cast<double>(frequency) : 0.0;
    // Written every tick: printf's rounding of a double costs more than a tick of calm water,
    // so the thousandths are written by hand wherever their rounding is beyond doubt.
    const double thousandths = seconds * 1000;
    if (thousandths >= 0 && thousandths < 1e9) {
        const double whole = std::floor(thousandths);
        if (std::abs(thousandths - whole - 0.5) > 1e-6) {
            const auto rounded =
                static_cast<std::int64_t>(whole) + (thousandths - whole > 0.5 ? 1 : 0);
            std::string text = " Cycle: " + std::to_string(rounded / 1000) + ".000s";
            const std::size_t last = text.size() - 2;
            for (std::int64_t digits = rounded % 1000, i = 0; i < 3; ++i, digits /= 10)
                text[last - static_cast<std::size_t>(i)] = static_cast<char>('0' + digits % 10);
            return text;
        }
    }
    char text[48];
    std::snprintf(text, sizeof text, " Cycle: %.3fs", seconds);
    return text;
}
