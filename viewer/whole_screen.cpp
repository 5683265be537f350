// The screensaver and the wallpaper: one dialog with the display alone, filling the window it
// lives in, ticking as the viewer's water does.
#include "viewer/whole_screen.h"

#include <cstdio>
#include <utility>

#include "platform/foreign_window.h"
#include "system/clock.h"
#include "system/data_places.h"
#include "system/files.h"
#include "viewer/animation_timer.h"
#include "viewer/display_geometry.h"
#include "viewer/display_mouse.h"
#include "viewer/folder_step.h"
#include "viewer/image_loading.h"
#include "viewer/main_dialog.h"
#include "viewer/settings_file.h"

namespace {

// The program's name, for its lines on standard error.
std::string ProgramName() {
    return NamePart(ProgramPath());
}

void InitScreen(ViewerState& state) {
    Settings(state, "get", state.IniPath.empty() ? SettingsPath() : state.IniPath);
    if (!state.StartPicture.empty()) state.FileName = state.StartPicture;
    // Nothing of the window's own: no map, no lock, and rain as the place and the line ask.
    state.MapShown = 0;
    state.LockImage = 0;
    // A rate of drops asks for rain.
    if (state.place->rainsByDefault || state.Water.rainRate > 0) state.RainOn = 1;
    if (state.Water.noRain) state.RainOn = 0;
    state.TimerFrequency = QueryPerformanceFrequency();
    if (state.Water.grabDesktop) {
        DeleteBitmap(state.ImageBitmap);
        state.ImageBitmap = GrabDesktop();
        CanvasSize size;
        if (state.ImageBitmap != nullptr) {
            AttachSurface(state.ImageBitmap);
            size = GetCanvasSize();
        }
        state.ImageW = size.width;
        state.ImageH = size.height;
    } else {
        StartFolderStep(state);
        if (!FolderStepping(state)) LoadBgImage(state);
    }
    InstallDisplayMouse(state);
    StartAnimation(state);
}

void EndScreen(ViewerState& state) {
    StopAnimation(state);
    StopFolderStep(state);
    StopBgImage();
    RemoveDisplayMouse(state);
    DeleteBitmap(std::exchange(state.ImageBitmap, nullptr));
}

std::intptr_t ScreenProc(WindowHandle, std::uint32_t message, WParam wParam, LParam) {
    ViewerState& state = Viewer();
    switch (message) {
        case WM_INITDIALOG:
            InitScreen(state);
            break;
        case WM_SIZE:
            ResizeWindow(state);
            WakeAnimation(state);
            break;
        case WM_TIMER:
            if (wParam == static_cast<WParam>(kFolderStepTimer)) {
                StepFolder(state);
            } else {
                AnimationTick(state);
            }
            break;
        case WM_SHOWWINDOW:
            // Nobody sees a covered background: it costs nothing until it shows again.
            state.Unseen = wParam == 0;
            if (state.Unseen) {
                RestAnimationWhenIdle(state);
            } else {
                WakeAnimation(state);
            }
            break;
        case kPictureArrived:
            TakeArrivedPicture(state);
            break;
        case WM_DESTROY:
            EndScreen(state);
            break;
        default:
            break;
    }
    return 0;
}

// The screensaver's window went (its owner destroyed it): the hack's work is done.
void WindowGone() {
    DestroyWindow(Viewer().MainDialog);
}

}  // namespace

int WholeScreenEntry(const ViewerBuild& build, const ViewerPlace& place) {
    ViewerState& state = Viewer();
    state.build = &build;
    state.place = &place;
    if (!CanDrawOnDesktop()) {
        std::fprintf(stderr,
                     "%s: this session offers no way to draw on the screen or the desktop's "
                     "background (X11 only)\n",
                     ProgramName().c_str());
        return 1;
    }
    state.MainDialog = CreateDialogWindow("Plashwell", 0, 0, 0, 640, 480, nullptr);
    SetWindowIcons(state.MainDialog, "logo");
    const std::uint32_t displayStyle = place.stirsOnHover ? SS_NOTIFY : 0;
    state.DisplayControl = AddControl(state.MainDialog, ControlKind::Display, kDisplayId, "",
                                      displayStyle, 0, 0, 640, 480);
    AttachSurface(state.MainDialog, kDisplayId, true);
    if (place.kind == PlaceKind::Wallpaper) {
        if (!ClaimDesktopBackground(WindowGone)) {
            std::fprintf(stderr, "%s: could not take the desktop's background\n",
                         ProgramName().c_str());
            return 1;
        }
        MakeDesktopWindow(state.MainDialog);
    } else {
        const std::uint64_t id = state.Water.windowId != 0 ? state.Water.windowId : RootWindowId();
        std::string problem;
        if (!EnterForeignWindow(state.MainDialog, id, problem, WindowGone)) {
            std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), problem.c_str());
            DestroyWindow(state.MainDialog);
            return 1;
        }
    }
    RunModalDialog(state.MainDialog, ScreenProc);
    return 0;
}

int StopWallpaper() {
    if (!CanDrawOnDesktop()) {
        std::fprintf(stderr, "%s: this session has no desktop background to draw (X11 only)\n",
                     ProgramName().c_str());
        return 1;
    }
    EndDesktopBackground();
    return 0;
}
