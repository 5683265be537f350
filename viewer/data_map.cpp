// The data map window: its creation and message handler, its popup menu and commands, its
// sizes, and its geometry kept relative to the main window's client area from run to run.
#include "viewer/data_map.h"

#include <algorithm>
#include <limits>

#include "platform/coordinates.h"
#include "platform/menu.h"
#include "system/settings_number.h"
#include "viewer/animation_timer.h"
#include "viewer/command_table.h"
#include "viewer/height_map.h"
#include "viewer/main_toolbar.h"

namespace {

constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();

// The cell sizes and the map sizes are each a run of exclusive choices.
constexpr MenuRow kMapMenu[] = {
    {kMapFitCommand, "Fit Dialog To Map/Cell Size"},
    {kMapSeparatorId, nullptr},
    {kMapAutoFitCommand, "AutoFit Map Dialog"},
    {kMapImageCommand, "Display Image on Map"},
    {kMapTextCommand, "Display Text on Map"},
    {kMapSeparatorId, nullptr},
    {kMapCell5Command, "Cell Size 5", true},
    {kMapCell10Command, "Cell Size 10", true},
    {kMapCell25Command, "Cell Size 25", true},
    {kMapCell50Command, "Cell Size 50", true},
    {kMapSeparatorId, nullptr},
    {kMapSize25Command, "Map Size 25x25", true},
    {kMapSize50Command, "Map Size 50x50", true},
    {kMapSize100Command, "Map Size 100x100", true},
};

// The menu's on/off items, in the order their marks are set: each flips its flag, and its
// mark shows any value but 0 as on.
struct FlagCommand {
    int id;
    std::int32_t ViewerState::*flag;
};

constexpr FlagCommand kFlagCommands[] = {
    {kMapImageCommand, &ViewerState::MapAsColor},
    {kMapTextCommand, &ViewerState::MapText},
    {kMapAutoFitCommand, &ViewerState::AutoFit},
};

// The menu's sizes, in the order their marks are set; a mark shows the size in use, a map
// size by the map's width.
struct SizeCommand {
    int id;
    bool cell;  // the cell size, or else the map's width and height
    std::int32_t size;
};

constexpr SizeCommand kSizeCommands[] = {
    {kMapCell5Command, true, 5},      {kMapCell10Command, true, 10},
    {kMapCell25Command, true, 25},    {kMapCell50Command, true, 50},
    {kMapSize25Command, false, 25},   {kMapSize50Command, false, 50},
    {kMapSize100Command, false, 100},
};

int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp(v, kIntMin, kIntMax));
}

// A hand-edited place far off every screen is held here, which leaves the window's edges
// within the range of screen coordinates.
constexpr std::int64_t kFarthestPlace = std::int64_t{1} << 24;

int ScreenPlace(std::int64_t origin, std::int32_t offset) {
    return static_cast<int>(std::clamp(origin + offset, -kFarthestPlace, kFarthestPlace));
}

// The toolbar's check buttons and the map menu's marks, in line with the flags.
void CheckMarks(const ViewerState& state) {
    CheckToolbarButtons(state);
    CheckMapMenu(state);
}

// The map window's outer corner is kept relative to the main window's client-area origin.
Point MainClientOrigin(const ViewerState& state) {
    return ClientToScreen(state.MainDialog, Point{0, 0});
}

void InitMapDialog(ViewerState& state) {
    SetControlName(GetDlgItem(state.MapWindow, kMapDisplayId), "Data map");
    AttachSurface(state.MapWindow, kMapDisplayId, false);
    ClearSurface(kColorDefault, 0);
    const CanvasSize grid = MapCanvasSize(state);
    SetCanvasSize(grid.width, grid.height);
    CreateMapMenu(state);
    CheckMarks(state);
    SetWindowText(state.MapWindow, MapCaption(state));
}

void ShowMapMenu(ViewerState& state, LParam point) {
    // Signed halves: a screen left of or above the primary one has negative coordinates.
    const auto x = static_cast<std::int16_t>(LoWord(static_cast<std::uintptr_t>(point)));
    const auto y = static_cast<std::int16_t>(HiWord(static_cast<std::uintptr_t>(point)));
    Point at{x, y};
    // The keyboard's request carries no point (-1, -1): the menu opens over the map, at its
    // top-left corner, not at the corner of the screen far from it.
    if (x == -1 && y == -1) at = ClientToScreen(GetDlgItem(state.MapWindow, kMapDisplayId), {0, 0});
    TrackPopupMenu(state.MapMenu, TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, state.MapWindow);
}

// Geometry is saved only from a restored window, so a minimised or maximised one at its end
// leaves the place it last had.
void SaveMapGeometry(ViewerState& state, WindowHandle window) {
    if (IsIconic(window) || IsZoomed(window)) return;
    const Rect outer = GetWindowRect(window);
    const Rect client = GetClientRect(window);
    const Point origin = MainClientOrigin(state);
    state.MapDialogX = ClampToInt(std::int64_t{outer.left} - origin.x);
    state.MapDialogY = ClampToInt(std::int64_t{outer.top} - origin.y);
    state.MapDialogW = client.Width();
    state.MapDialogH = client.Height();
}

void EndMapDialog(ViewerState& state, WindowHandle window) {
    state.MapShown = 0;
    CheckMarks(state);
    SaveMapGeometry(state, window);
    // The next opening builds a new menu; this one goes with its window.
    DestroyMenu(state.MapMenu);
    state.MapMenu = nullptr;
    state.MapWindow = nullptr;
}

void RunFlagCommand(ViewerState& state, const FlagCommand& command) {
    state.*command.flag = Toggled(state.*command.flag);
    CheckMarks(state);
}

void RunSizeCommand(ViewerState& state, const SizeCommand& command) {
    if (command.cell) {
        state.MapCell = command.size;
    } else {
        state.MapW = command.size;
        state.MapH = command.size;
    }
    ApplyMap(state);
    ResizeMap(state);
    CheckMarks(state);
    if (state.AutoFit != 0) FitMapDialog(state);
}

}  // namespace

void DisplayMap(ViewerState& state) {
    const Point origin = MainClientOrigin(state);
    state.MapWindow = CreateDialogWindow(
        "Plashwell HeightMap", WS_OVERLAPPEDWINDOW, ScreenPlace(origin.x, state.MapDialogX),
        ScreenPlace(origin.y, state.MapDialogY), 1, 1, state.MainDialog);
    // Sized apart, so a hand-edited size is held to the screens.
    SetClientAreaSize(state.MapWindow, state.MapDialogW, state.MapDialogH);
    SetWindowIcons(state.MapWindow, "logo");
    AddControl(state.MapWindow, ControlKind::Display, kMapDisplayId, "", 0, 0, 0, 400, 500);
    ShowModelessDialog(state.MapWindow, MapDlgProc);
}

std::intptr_t MapDlgProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    ViewerState& state = Viewer();
    switch (message) {
        case WM_INITDIALOG:
            InitMapDialog(state);
            break;
        case WM_SIZE:
            ResizeMap(state);
            WakeAnimation(state);
            break;
        case WM_COMMAND:
            RunMapCommand(state, static_cast<int>(LoWord(wParam)));
            WakeAnimation(state);
            break;
        case WM_CONTEXTMENU:
            ShowMapMenu(state, lParam);
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
            // Only the part in view is drawn, so a scroll draws what came into view.
            DrawHeightMap(state);
            break;
        case WM_DESTROY:
            EndMapDialog(state, window);
            WakeAnimation(state);  // the next frame takes the outline away
            break;
        default:
            break;
    }
    return 0;
}

void CreateMapMenu(ViewerState& state) {
    state.MapMenu = CreateMenuOf(kMapMenu);
}

void ApplyMap(ViewerState& state) {
    // A minimised main window has a display of 0 x 0; the chosen size then stays as chosen
    // rather than becoming 0 (which would be saved, and show an empty map next time).
    if (state.DisplayW > 0 && state.DisplayH > 0) {
        state.MapW = std::min(state.MapW, state.DisplayW);
        state.MapH = std::min(state.MapH, state.DisplayH);
    }
    AttachSurface(state.MapWindow, kMapDisplayId, false);
    ClearSurface(kMapGray, 0);
    const CanvasSize grid = MapCanvasSize(state);
    SetCanvasSize(grid.width, grid.height);
    SetWindowText(state.MapWindow, MapCaption(state));
}

void ResizeMap(ViewerState& state) {
    const Rect client = GetClientRect(state.MapWindow);
    SetWindowPos(GetDlgItem(state.MapWindow, kMapDisplayId), 0, 0, client.Width(), client.Height(),
                 SWP_NOZORDER);
    DrawHeightMap(state);
}

void FitMapDialog(ViewerState& state) {
    const CanvasSize grid = MapCanvasSize(state);
    SetClientAreaSize(state.MapWindow, grid.width, grid.height);
    AttachSurface(state.MapWindow, kMapDisplayId, false);
    SetCanvasSize(grid.width, grid.height);
}

void RunMapCommand(ViewerState& state, int id) {
    if (id == kMapFitCommand) {
        FitMapDialog(state);
        return;
    }
    const auto* flag = std::find_if(std::begin(kFlagCommands), std::end(kFlagCommands),
                                    [id](const FlagCommand& c) { return c.id == id; });
    if (flag != std::end(kFlagCommands)) {
        RunFlagCommand(state, *flag);
        return;
    }
    const auto* size = std::find_if(std::begin(kSizeCommands), std::end(kSizeCommands),
                                    [id](const SizeCommand& c) { return c.id == id; });
    if (size != std::end(kSizeCommands)) RunSizeCommand(state, *size);
}

void CheckMapMenu(const ViewerState& state) {
    if (!IsMenu(state.MapMenu)) return;
    const auto mark = [&state](int id, bool on) {
        SetMenuItemState(state.MapMenu, id, on ? MFS_CHECKED : 0);
    };
    for (const FlagCommand& command : kFlagCommands) mark(command.id, state.*command.flag != 0);
    for (const SizeCommand& command : kSizeCommands) {
        mark(command.id, (command.cell ? state.MapCell : state.MapW) == command.size);
    }
}

std::string MapCaption(const ViewerState& state) {
    return "Plashwell Data Map     Map Size: " + FormatNumber(state.MapW) + " x" +
           FormatNumber(state.MapH) + "   Cell Size:" + FormatNumber(state.MapCell) + " x" +
           FormatNumber(state.MapCell);
}

CanvasSize MapCanvasSize(const ViewerState& state) {
    const auto edge = [](std::int64_t cell, std::int64_t count) {
        return static_cast<int>(std::clamp<std::int64_t>(cell * count, 0, kIntMax));
    };
    return {edge(state.MapCell, state.MapW), edge(state.MapCell, state.MapH)};
}
