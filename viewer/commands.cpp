// One handler routine per command, chosen through the build's command table.
#include "viewer/commands.h"

#include "platform/accelerators.h"
#include "platform/toolbar.h"
#include "platform/url_opener.h"
#include "system/data_places.h"
#include "viewer/data_map.h"
#include "viewer/display_geometry.h"
#include "viewer/help_address.h"
#include "viewer/image_choosing.h"
#include "viewer/image_loading.h"
#include "viewer/trackbar_panel.h"

namespace {

void New(ViewerState& state) {
    SelectAndLoad(state);
    // Also when the dialog was cancelled: the ripples go either way.
    ResizeWindow(state);
}

void Copy(ViewerState& state) {
    CopyDisplayToClipboard(state);
}

void Clear(ViewerState& state) {
    ResizeWindow(state);
}

void Fit(ViewerState& state) {
    FitDialog(state);
}

void Lock(ViewerState& state) {
    state.LockImage = Toggled(state.LockImage);
}

void Rain(ViewerState& state) {
    state.RainOn = Toggled(state.RainOn);
}

void Map(ViewerState& state) {
    state.MapShown = Toggled(state.MapShown);
    if (state.MapShown != 0) {
        DisplayMap(state);
    } else {
        // The window's own end resets MapShown and runs SetMenus.
        DestroyWindow(state.MapWindow);
    }
}

void Gray(ViewerState& state) {
    state.GrayScale = Toggled(state.GrayScale);
    LoadBgImage(state);
    ResizeWindow(state);
}

void Next(ViewerState& state) {
    ViewNext(state);
    LoadBgImage(state);
    ResizeWindow(state);
}

void TogglePanel(ViewerState& state) {
    state.ShowTrackBars = Toggled(state.ShowTrackBars);
    ShowSettings(state);
    ResizeWindow(state);
}

void Help(ViewerState&) {
    // Fixed when the program was built; nothing the user edits can change what is opened.
    OpenUrl(HelpAddress());
}

// The drop-down's item is the data map menu's own, so the map's handler runs it.
void MapAsColor(ViewerState& state) {
    RunMapCommand(state, kMapImageCommand);
}

using Handler = void (*)(ViewerState&);

struct HandlerRow {
    Command command;
    Handler handler;
};

constexpr HandlerRow kHandlers[] = {
    {Command::New, New},
    {Command::Copy, Copy},
    {Command::Clear, Clear},
    {Command::Fit, Fit},
    {Command::Lock, Lock},
    {Command::Rain, Rain},
    {Command::Map, Map},
    {Command::Gray, Gray},
    {Command::Next, Next},
    {Command::Settings, TogglePanel},
    {Command::Help, Help},
    {Command::ApplyDefaults, ApplyDefaultSettings},
    {Command::MapAsColor, MapAsColor},
};

// The flag a check button shows.
std::int32_t FlagOf(const ViewerState& state, Command command) {
    switch (command) {
        case Command::Lock:
            return state.LockImage;
        case Command::Rain:
            return state.RainOn;
        case Command::Map:
            return state.MapShown;
        case Command::Gray:
            return state.GrayScale;
        default:
            return 0;
    }
}

}  // namespace

std::string HelpAddress() {
    if (*kHelpAddress != '\0') return kHelpAddress;
    return FileAddress(ProgramDataPlaces().helpPage);
}

std::int32_t Toggled(std::int32_t flag) {
    return flag == 0 ? 1 : 0;
}

void BuildAccel(ViewerState& state) {
    AttachAccelerators(state.MainDialog, CreateAcceleratorTable(state.build->commands.keys));
}

void RunCommand(ViewerState& state, int id) {
    const CommandRow* row = FindCommand(state.build->commands, id);
    if (row == nullptr) return;
    for (const HandlerRow& handler : kHandlers) {
        if (handler.command == row->command) handler.handler(state);
    }
}

void SetMenus(ViewerState& state) {
    const CommandTable& table = state.build->commands;
    for (const int id : table.toolbarMarks) {
        const CommandRow* row = FindCommand(table, id);
        if (row == nullptr) continue;
        const LParam checked = FlagOf(state, row->command) != 0 ? TBSTATE_CHECKED : 0;
        PostMessage(state.ToolbarWindow, TB_SETSTATE, static_cast<WParam>(id),
                    TBSTATE_ENABLED | checked);
    }
    if (state.build->hasDataMap) CheckMapMenu(state);
}
