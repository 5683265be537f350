// The main viewer's one state record, alive for the whole run, and the engine data beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/device_render.h"
#include "engine/pixel_snapshot.h"
#include "engine/ripple_field.h"
#include "engine/ripple_params.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "viewer/viewer_build.h"
#include "viewer/viewer_place.h"

// Control ids of the main dialog.
inline constexpr int kDisplayId = 500;
inline constexpr int kToolbarId = 501;
inline constexpr int kStatusBarId = 502;
// The data map window's one control: its drawing surface.
inline constexpr int kMapDisplayId = 515;

struct DisplayRecording;

struct ViewerState {
    const ViewerBuild* build = &kMainBuild;
    // Its own window, a screensaver's or the desktop's background.
    const ViewerPlace* place = &kWindowPlace;
    WaterRequest Water;
    // The folder step asked for, and the pictures it shows next, in order, from StepNext on.
    FolderStepRequest Steps;
    std::vector<std::string> StepOrder;
    std::size_t StepNext = 0;
    bool Stepping = false;     // the step's timer runs
    bool StepLoading = false;  // the picture decoding is the step's
    std::size_t StepFailures = 0;
    // The step's own random order, apart from the rain's.
    std::uint32_t StepShuffles = 0;
    std::vector<Wanderer> Wanderers;
    // Nothing of the display can be seen (a wallpaper under other windows): the timer sleeps.
    bool Unseen = false;
    // Rain drops due but not yet fallen, at Water.rainRate.
    double RainOwed = 0;
    // The settings file; empty means the program's own.
    std::string IniPath;
    // The folder Next falls back to, ending in "/"; empty means the program's images folder:
    // beside it, or the user's own when installed.
    std::string ImagesFolder;
    // A picture named on the command line, taken at start in place of the stored one.
    std::string StartPicture;
    // The kind of clip Ctrl+Shift+R writes ("webm", "mp4", ...), as the settings file names it;
    // read, never written back. Empty: the default.
    std::string RecordFormat;
    // The recording running, if any.
    std::shared_ptr<DisplayRecording> Recording;

    WindowHandle MainDialog = nullptr;
    WindowHandle DisplayControl = nullptr;
    WindowHandle ToolbarWindow = nullptr;
    WindowHandle StatusBar = nullptr;
    MenuHandle SettingsMenu = nullptr;
    FontHandle LabelFont = nullptr;
    WindowProc OldDisplayProc = nullptr;
    WindowHandle MapWindow = nullptr;
    MenuHandle MapMenu = nullptr;

    std::string FileName;
    BitmapHandle ImageBitmap = nullptr;
    std::int32_t ImageW = 0;
    std::int32_t ImageH = 0;
    std::int32_t DisplayW = 0;
    std::int32_t DisplayH = 0;
    std::int32_t OffsetX = 0;
    std::int32_t OffsetY = 0;
    std::int32_t TBH = 0;

    // Flags hold 0 or 1 (or whatever a hand-edited file gave); commands switch them with
    // Toggled, so any value but 0 counts as on.
    std::int32_t LockImage = 0;
    std::int32_t RainOn = 0;
    std::int32_t GrayScale = 0;
    std::int32_t ShowTrackBars = 0;
    std::int32_t MapShown = 0;
    std::int32_t MapAsColor = 0;
    std::int32_t MapText = 0;
    std::int32_t AutoFit = 0;

    // Decay, RipRad, Disturb, Refract, Interval.
    RippleParams Params{0, 0, 0, 0, 0};

    std::int32_t MapCell = 0;
    std::int32_t MapX = 0;
    std::int32_t MapY = 0;
    std::int32_t MapW = 0;
    std::int32_t MapH = 0;
    std::int32_t MapDialogX = 0;
    std::int32_t MapDialogY = 0;
    std::int32_t MapDialogW = 0;
    std::int32_t MapDialogH = 0;
    std::int32_t BGColor = 0;

    std::int32_t RainCounter = 0;
    // The frame timer is stopped because no tick could change what is shown.
    bool AnimationAsleep = false;
    std::int64_t TimerFrequency = 0;
    std::int64_t TickStart = 0;
    std::int64_t TickEnd = 0;

    // The engine's data: the field and the two snapshots its pixel views lie over.
    RippleField Field;
    PixelSnapshot BgSnapshot;
    PixelSnapshot OutSnapshot;
    // On a screen of more device pixels than logical ones, the frame drawn at the screen's own
    // pixels: the picture fitted at device size (scaled from the bitmap whose BitmapKey is
    // DeviceBgKey), the frame drawn from it, and the grid of cells over device pixels. Empty
    // DeviceOut: the display shows OutSnapshot as it is, at ratio DeviceRatio.
    double DeviceRatio = 1;
    DeviceGrid DeviceCells;
    PixelSnapshot DeviceBg;
    PixelSnapshot DeviceOut;
    std::int64_t DeviceBgKey = 0;
    // The logical parts of the display whose device pixels the last frame drew.
    std::vector<CellRect> DeviceParts;
    // The map's outline was drawn over the display's canvas by the last frame, at this place
    // (cut to the display).
    bool OutlineShown = false;
    CellRect OutlinePlace;
    // The parts of the display a tick with the map open shows: the tiles the step changed and
    // the old and new outline places. Kept, so a tick allocates nothing.
    std::vector<CellRect> FrameParts;
};

// The program's one state record; tests start from a fresh one.
ViewerState& Viewer();

// A flag's next value: any value but 0 counts as on, so a hand-edited 2 switches off.
std::int32_t Toggled(std::int32_t flag);
